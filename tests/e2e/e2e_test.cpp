// The real program in a real window, against local servers: the bridge, the
// link clicks, new-window routing and start-up failures.

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "tests/e2e/e2e_fixture.hpp"

namespace velmor::testing {
namespace {

using namespace std::chrono_literals;

// VelmorE2E adds nothing to ProgramTest, so each test here uses its chat_, process_, dir_,
// handler_ and kWait as they are, registering pages on chat_ before calling start.
class VelmorE2E : public ProgramTest {};

// One page tries three kinds of call. Allowed commands answer {"ok": ...}. Commands outside the
// ACL and commands that do not exist both answer {"error": ...}, but with different texts, and the
// assertions tell the two apart.
TEST_F(VelmorE2E, BridgeAnswersAllowedRefusedAndMissingCommands) {
  // Each call is awaited before the next one is sent, so the single 'bridge' report holds every
  // answer under its own key.
  chat_.page("/index.html", page(R"(<script>
(async () => {
  const r = {};
  r.name = await outcome('plugin:app|name');
  r.identifier = await outcome('plugin:app|identifier');
  r.title = await outcome('plugin:window|title');
  r.platform = await outcome('plugin:os|platform');
  r.store_set = await outcome('plugin:store|set', { path: 'e2e.json', key: 'k', value: 42 });
  r.store_get = await outcome('plugin:store|get', { path: 'e2e.json', key: 'k' });
  r.store_save = await outcome('plugin:store|save', { path: 'e2e.json' });
  r.join = await outcome('plugin:path|join', { paths: ['a', 'b'] });
  r.set_title = await outcome('plugin:window|set_title', { value: 'x' });
  r.hostname = await outcome('plugin:os|hostname');
  r.menu_new = await outcome('plugin:menu|new');
  r.capture = await outcome('capture_window');
  r.case_differs = await outcome('plugin:App|name');
  r.dialog = await outcome('plugin:dialog|message', { message: 'hello' });
  r.confirm = window.confirm('Proceed?');
  r.open_file = await outcome('plugin:opener|open_url', { url: 'file:///etc/passwd' });
  r.open_script = await outcome('plugin:opener|open_url', { url: 'javascript:alert(1)' });
  r.inner_size = await outcome('plugin:window|inner_size');
  r.app_data = await outcome('plugin:path|resolve_directory', { directory: 'appData' });
  r.event = await new Promise(async (resolve) => {
    await window.velmor.event.listen('ping', (message) => resolve(message.payload));
    await window.velmor.event.emit('ping', { n: 7 });
  });
  report('bridge', r);
})();
</script>)"));
  start();
  // result waits up to kWait for the named report. An empty result means the page never reported,
  // and the program's standard error is shown to explain why.
  auto r = chat_.result("bridge", kWait);
  ASSERT_TRUE(r) << process_->stderr_text();
  JsonValue& v = *r;
  EXPECT_EQ(v["name"]["ok"], "velmor");
  EXPECT_EQ(v["identifier"]["ok"], "ai.velmor.chat");
  EXPECT_EQ(v["title"]["ok"], "velmor");
  EXPECT_EQ(v["platform"]["ok"], "linux");
  EXPECT_EQ(v["store_get"]["ok"], 42);
  EXPECT_EQ(v["join"]["ok"], "a/b");
  // set_title and hostname are refused by the ACL, while menu|new and capture_window are reported
  // as not found. The not-found text of a plugin command names only the part after the '|'.
  EXPECT_EQ(v["set_title"]["error"], "Command plugin:window|set_title not allowed by ACL");
  EXPECT_EQ(v["hostname"]["error"], "Command plugin:os|hostname not allowed by ACL");
  EXPECT_EQ(v["menu_new"]["error"], "Command new not found");
  EXPECT_EQ(v["capture"]["error"], "Command capture_window not found");
  // The ACL match is case-sensitive: plugin:App|name is refused even though plugin:app|name
  // answered above.
  EXPECT_EQ(v["case_differs"]["error"], "Command plugin:App|name not allowed by ACL");
  EXPECT_EQ(v["dialog"]["error"], "Command plugin:dialog|message not allowed by ACL");
  // The dialog plugin is refused, and window.confirm returns false here, so the page gets "no"
  // without anyone answering.
  EXPECT_EQ(v["confirm"], false);
  // A file: URL and a javascript: URL must both fail with the opener's scope message. Only that
  // substring is checked, so the rest of the text may change.
  for (const char* refused : {"open_file", "open_script"}) {
    ASSERT_TRUE(v[refused]["error"].is_string()) << refused;
    EXPECT_NE(v[refused]["error"].get<std::string>().find("not allowed by the opener's scope"),
              std::string::npos);
  }
  EXPECT_GT(v["inner_size"]["ok"]["width"].get<int>(), 0);
  // appData resolves to data/ai.velmor.chat under the test directory. The store file checked below
  // lives under that same root.
  EXPECT_EQ(v["app_data"]["ok"], (dir_.path() / "data" / "ai.velmor.chat").string());
  EXPECT_EQ(v["event"], (JsonValue{{"n", 7}}));
  // No hand-over to the system handler is recorded for this page, so the refused opener calls
  // opened nothing.
  EXPECT_TRUE(handed_over(0, "bridge").empty());
  // store|save has written e2e.json under stores in the data folder.
  EXPECT_TRUE(
      std::filesystem::exists(dir_.path() / "data" / "ai.velmor.chat" / "stores" / "e2e.json"));
}

// The test build enables the updater: all six components add their member.
TEST_F(VelmorE2E, PageScriptsAddEachComponentsMember) {
  // The page lists window.velmor's own keys in sorted order, then assigns null to window.velmor
  // and checks that the name still refers to the same object.
  chat_.page("/index.html", page(R"(<script>
const bridge = window.velmor;
report('members', {
  members: Object.keys(bridge).sort(),
  call: typeof bridge.call,
  kept: (() => { window.velmor = null; return window.velmor === bridge; })(),
});
</script>)"));
  start();
  auto r = chat_.result("members", kWait);
  ASSERT_TRUE(r) << process_->stderr_text();
  // The JSON arrays are compared element by element, so the expected list must keep the
  // alphabetical order that sort() gives on the page.
  EXPECT_EQ((*r)["members"],
            (JsonValue{"call", "deepLink", "dialog", "event", "opener", "os", "store", "updater"}));
  EXPECT_EQ((*r)["call"], "function");
  EXPECT_EQ((*r)["kept"], true) << "a page cannot replace window.velmor";
}

// Calls sent past window.velmor, straight to the shell's entry point, as a
// hostile page can.
TEST_F(VelmorE2E, BridgeRefusesMalformedCallsAndKeepsAnswering) {
  // raw skips window.velmor and posts straight to velmorBridgePost with the arguments as a string.
  // It folds each answer into one string: '0' plus the error, or '1' plus the JSON of ok. One
  // EXPECT_EQ can then check both the kind of answer and its content.
  chat_.page("/index.html", page(R"(<script>
function raw(detail) {
  return new Promise((resolve) => {
    velmorBridgePost(detail.command, detail.args, (answer) => {
      const reply = JSON.parse(answer);
      resolve('error' in reply ? '0' + reply.error : '1' + JSON.stringify(reply.ok));
    });
  });
}
const send = (command, args) => raw({ command, args });
(async () => {
  const deep = 100000;
  const r = {};
  r.deep = await send('plugin:event|emit', '{"event":"x","payload":' + '['.repeat(deep) + ']'.repeat(deep) + '}');
  r.deep_object = await send('plugin:store|set', '{"a":'.repeat(deep) + '1' + '}'.repeat(deep));
  r.limit = await send('plugin:event|emit', '{"event":"x","payload":' + '['.repeat(127) + ']'.repeat(127) + '}');
  r.brackets_in_text = await send('plugin:event|emit', '{"event":"x","payload":"' + '[{'.repeat(deep) + '\\"["}');
  r.array_args = await send('plugin:os|platform', '[1,2]');
  r.number_args = await send('plugin:os|platform', '5');
  r.unreadable_args = await send('plugin:os|platform', '{"unclosed"');
  r.no_command = await raw({ args: '{}' });
  r.unknown = await send('plugin:nothing|here', '{}');
  r.huge = await outcome('plugin:os|platform', { text: 'x'.repeat(32 * 1024 * 1024) });
  r.cyclic = await outcome('plugin:os|platform', (() => { const a = {}; a.a = a; return a; })());
  r.after = await outcome('plugin:os|platform');
  report('malformed', r);
})();
</script>)"));
  start();
  auto r = chat_.result("malformed", kWait);
  ASSERT_TRUE(r) << process_->stderr_text();
  JsonValue& v = *r;
  // One hundred thousand nested arrays are refused with the depth message instead of being parsed.
  // Nested objects sent to store|set get the same refusal.
  EXPECT_EQ(v["deep"], "0Command plugin:event|emit: the arguments nest deeper than 128 levels");
  EXPECT_EQ(v["deep_object"],
            "0Command plugin:store|set: the arguments nest deeper than 128 levels");
  // The arguments object plus 127 arrays makes 128 levels, which is not deeper than the limit, so
  // emit answers ok with null.
  EXPECT_EQ(v["limit"], "1null");
  // Brackets inside a JSON string are not nesting. The payload string holds 100000 '[{' pairs, an
  // escaped quote and a '[', and it is still accepted, so the depth check has to follow strings
  // and their escapes.
  EXPECT_EQ(v["brackets_in_text"], "1null");
  // The arguments must be a JSON object. An array or a bare number is valid JSON and is still
  // refused.
  EXPECT_EQ(v["array_args"], "0Command plugin:os|platform: the arguments must be an object");
  EXPECT_EQ(v["number_args"], "0Command plugin:os|platform: the arguments must be an object");
  // Only the prefix is checked, because the parser's own message follows it.
  EXPECT_TRUE(v["unreadable_args"].get<std::string>().starts_with(
      "0Command plugin:os|platform: the arguments are not valid JSON: "))
      << v["unreadable_args"];
  // When no command is given, the answer is "malformed bridge call" without the "Command" prefix
  // the other errors carry.
  EXPECT_EQ(v["no_command"], "0malformed bridge call");
  // An unknown plugin name is refused by the ACL, unlike menu|new above, which was reported as not
  // found.
  EXPECT_EQ(v["unknown"], "0Command plugin:nothing|here not allowed by ACL");
  // A 32 MiB text argument does not stop platform from answering.
  EXPECT_EQ(v["huge"]["ok"], "linux");
  // A cyclic argument object gives an error that is an object rather than a string.
  EXPECT_TRUE(v["cyclic"]["error"].is_object()) << v["cyclic"];
  // After every malformed call above, the bridge still answers a plain call.
  EXPECT_EQ(v["after"]["ok"], "linux");
}

TEST_F(VelmorE2E, ResolveInARemovedWorkingFolderAnswersAnError) {
  chat_.page("/index.html", page(R"(<script>
(async () => {
  report('resolve', {
    resolve: await outcome('plugin:path|resolve', { paths: ['a'] }),
    join: await outcome('plugin:path|join', { paths: ['a', 'b'] }),
  });
})();
</script>)"));
  // The program inherits a working folder that no longer exists.
  std::filesystem::path gone = dir_.path() / "gone";
  // The test process moves into a folder and deletes it, so start launches the program from a
  // working folder that no longer exists. The old folder is restored right after start, so the
  // rest of the test does not run from a deleted path.
  std::filesystem::create_directory(gone);
  std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(gone);
  std::filesystem::remove(gone);
  start();
  std::filesystem::current_path(before);
  auto r = chat_.result("resolve", kWait);
  ASSERT_TRUE(r) << process_->stderr_text();
  // resolve of the relative path 'a' needs the current folder and answers an error. join only
  // joins its parts and still answers "a/b".
  ASSERT_TRUE((*r)["resolve"]["error"].is_string()) << *r;
  EXPECT_TRUE(
      (*r)["resolve"]["error"].get<std::string>().starts_with("cannot read the current folder: "));
  EXPECT_EQ((*r)["join"]["ok"], "a/b");
}

TEST_F(VelmorE2E, LinkClicksForNewWindowsGoToTheSystemHandlerOnce) {
  chat_.page("/index.html", page(R"(
<a id="blank" href="https://example.test/blank" target="_blank">blank</a>
<a id="ctrl" href="mailto:someone@example.test">mail</a>
<a id="alt" href="/alt.html">alt</a>
<a id="ftp" href="ftp://example.test/file" target="_blank">ftp</a>
<script>
window.addEventListener('load', () => {
  const click = (id, extra) => document.getElementById(id).dispatchEvent(
    new MouseEvent('click', Object.assign({ bubbles: true, cancelable: true, composed: true, button: 0 }, extra)));
  click('ftp', {});
  click('blank', {});
  click('ctrl', { ctrlKey: true });
  click('alt', { altKey: true, ctrlKey: true });
});
</script>)"));
  chat_.page("/alt.html", page("<script>report_when_answered('all-sent');</script>"));
  start();
  // The ftp link becomes a new-window request, which drops it; the Alt click
  // is left to the page (a same-window navigation), whose next page reports.
  auto records = handed_over(2, "all-sent");
  // The Ctrl click hands over the mailto link even though it has no target="_blank". Each of the
  // two addresses must appear exactly once.
  EXPECT_EQ(records, (std::multiset<std::string>{"https://example.test/blank",
                                                 "mailto:someone@example.test"}))
      << process_->stderr_text();
}

// Which clicks the opener's script takes: a later window listener sees its
// decision (defaultPrevented) and then keeps every link from navigating.
TEST_F(VelmorE2E, OpenerScriptTakesOnlyQualifyingClicks) {
  // For each click, the window listener records under its name whether an earlier listener had
  // already called preventDefault. It then prevents the default itself, so no click takes the page
  // away.
  chat_.page("/index.html", page(R"(
<a id="blank" href="https://example.test/blank" target="_blank">blank</a>
<a id="nested" href="http://example.test/nested" target="_blank"><span id="inner">inner</span></a>
<a id="shift" href="tel:+100">tel</a>
<div id="host"></div>
<a id="middle" href="https://example.test/middle" target="_blank">middle</a>
<a id="meta" href="https://example.test/meta" target="_blank">meta</a>
<a id="alt" href="https://example.test/alt" target="_blank">alt</a>
<a id="plain" href="https://example.test/plain">plain</a>
<a id="nohref" target="_blank">no address</a>
<a id="ftp" href="ftp://example.test/file" target="_blank">ftp</a>
<a id="handled" href="https://example.test/handled" target="_blank">handled by the page</a>
<script>
const shadow = document.getElementById('host').attachShadow({ mode: 'open' });
shadow.innerHTML = '<a id="shadow" href="https://example.test/shadow" target="_blank"><b>in a shadow tree</b></a>';
document.getElementById('handled').addEventListener('click', (event) => event.preventDefault());
const taken = {};
let current = '';
window.addEventListener('click', (event) => {
  taken[current] = event.defaultPrevented;
  event.preventDefault();
});
window.addEventListener('load', () => {
  const click = (name, target, extra) => {
    current = name;
    target.dispatchEvent(new MouseEvent('click',
        Object.assign({ bubbles: true, cancelable: true, composed: true, button: 0 }, extra)));
  };
  const byId = (id) => document.getElementById(id);
  click('blank', byId('blank'), {});
  click('nested', byId('inner'), {});
  click('shift', byId('shift'), { shiftKey: true });
  click('shadow', shadow.querySelector('b'), {});
  click('middle', byId('middle'), { button: 1 });
  click('meta', byId('meta'), { metaKey: true });
  click('alt', byId('alt'), { altKey: true });
  click('plain', byId('plain'), {});
  click('nohref', byId('nohref'), {});
  click('ftp', byId('ftp'), {});
  click('handled', byId('handled'), {});
  report('clicks', taken);
  report_when_answered('all-sent');
});
</script>)"));
  start();
  auto taken = chat_.result("clicks", kWait);
  ASSERT_TRUE(taken) << process_->stderr_text();
  // Taken: a plain click on a blank-target link, a click on a span inside one, a Shift click, and
  // a link inside an open shadow tree. Not taken: the middle button, Meta, Alt, a link without a
  // target, one without href, and ftp. "handled" is true only because the page's own listener
  // prevented it.
  EXPECT_EQ(*taken, (JsonValue{{"blank", true},
                               {"nested", true},
                               {"shift", true},
                               {"shadow", true},
                               {"middle", false},
                               {"meta", false},
                               {"alt", false},
                               {"plain", false},
                               {"nohref", false},
                               {"ftp", false},
                               {"handled", true}}));
  // Only the four clicks taken by the opener script reach the handler. "handled" was prevented by
  // the page, so it is not among them.
  EXPECT_EQ(handed_over(4, "all-sent"),
            (std::multiset<std::string>{"https://example.test/blank", "http://example.test/nested",
                                        "tel:+100", "https://example.test/shadow"}))
      << process_->stderr_text();
}

TEST_F(VelmorE2E, RealClickOnBlankLinkGoesToTheSystemHandlerOnce) {
  chat_.page("/index.html", page(R"(
<a href="https://example.test/real-click" target="_blank"
   style="position: fixed; inset: 0; display: block; background: #ddd">the whole window</a>
<script>
window.addEventListener('load', () => report('ready', {}));
window.addEventListener('click', () => setTimeout(() => report_when_answered('all-sent')));
</script>)"));
  start();
  // The test waits for 'ready', sent on load, so the link covering the whole window is in place
  // before the click.
  ASSERT_TRUE(chat_.result("ready", kWait)) << process_->stderr_text();
  // xdotool waits for a visible window of this process titled exactly "velmor", moves the pointer
  // to 200,200 inside the full-window link and presses button 1. This is a real pointer click, not
  // a dispatched event.
  std::string click = "xdotool search --sync --all --onlyvisible --pid " +
                      std::to_string(process_->pid()) +
                      " --name '^velmor$' mousemove --window %1 200 200 click 1";
  ASSERT_EQ(std::system(click.c_str()), 0);
  // The real click must produce exactly one hand-over.
  EXPECT_EQ(handed_over(1, "all-sent"),
            (std::multiset<std::string>{"https://example.test/real-click"}))
      << process_->stderr_text();
}

TEST_F(VelmorE2E, ScriptedWindowOpenRoutesDownloadsBrowserAndDropsOtherSchemes) {
  // A local HTTPS server with a test certificate serves a small PDF. The program trusts that
  // certificate through SSL_CERT_FILE when it is started.
  TestCertificate certificate = TestCertificate::make(dir_.path());
  TestHttpServer files(certificate);
  files.server().Get("/api/files/report.pdf",
                     [](const httplib::Request&, httplib::Response& response) {
                       response.set_content("%PDF-1.4 velmor test\n", "application/pdf");
                     });
  files.start();
  // The link carries a ?sig=abc query, but the file is saved as report.pdf, without the query.
  std::string link =
      "https://localhost:" + std::to_string(files.port()) + "/api/files/report.pdf?sig=abc";
  // Of the four window.open calls, mailto and data are not in the expected records, the https page
  // is handed over, and the file link is downloaded.
  chat_.page("/index.html", page(R"(<script>
window.open('mailto:nobody@example.test');
window.open('data:text/html,nothing');
window.open(')" + link + R"(');
window.open('https://example.test/page');
report_when_answered('all-sent');
</script>)"));
  start({"SSL_CERT_FILE=" + certificate.cert_file.string()});
  // The download's own hand-over is the last step of its task.
  auto records = handed_over(2, "all-sent");
  std::filesystem::path saved = handler_.home() / "Downloads" / "report.pdf";
  // The download is recorded by its saved path in the handler's Downloads folder, not by its URL.
  EXPECT_EQ(records, (std::multiset<std::string>{"https://example.test/page", saved.string()}))
      << process_->stderr_text();
  std::ifstream file(saved);
  std::stringstream content;
  content << file.rdbuf();
  // The saved file must hold exactly the bytes the server sent.
  EXPECT_EQ(content.str(), "%PDF-1.4 velmor test\n");
}

TEST_F(VelmorE2E, RemoteIframeIsRefusedLocalOnlyCommands) {
  chat_.page("/index.html", page(R"(
<iframe src=")" + chat_host("localhost") +
                                 R"(/remote.html"></iframe>
<script>
(async () => { report('local', { title: await outcome('plugin:window|title') }); })();
</script>)"));
  // The framed page rewrites its own URL to /index.html and is still refused. The check therefore
  // does not rest on the path alone.
  chat_.page("/remote.html", page(R"(<script>
(async () => {
  history.replaceState(null, '', '/index.html');
  report('remote', {
    title: await outcome('plugin:window|title'),
    platform: await outcome('plugin:os|platform'),
  });
})();
</script>)"));
  start();
  auto local = chat_.result("local", kWait);
  auto remote = chat_.result("remote", kWait);
  ASSERT_TRUE(local && remote) << process_->stderr_text();
  EXPECT_EQ((*local)["title"]["ok"], "velmor");
  // plugin:window|title, which answered for the top page, and plugin:os|platform are both refused
  // inside the frame.
  EXPECT_EQ((*remote)["title"]["error"], "Command plugin:window|title not allowed by ACL");
  EXPECT_EQ((*remote)["platform"]["error"], "Command plugin:os|platform not allowed by ACL");
}

TEST_F(VelmorE2E, WebsiteDataSurvivesARestart) {
  // Whether a session cookie already exists decides which report the page sends. Only the first
  // run writes the cookie and the draft.
  chat_.page("/index.html", page(R"(<script>
const first = !document.cookie.includes('session=');
if (first) {
  document.cookie = 'session=signed-in; max-age=86400; path=/';
  localStorage.setItem('draft', 'hello');
}
report(first ? 'first' : 'second', { cookie: document.cookie, draft: localStorage.getItem('draft') });
</script>)"));
  start();
  ASSERT_TRUE(chat_.result("first", kWait)) << process_->stderr_text();
  // The program is stopped and started again with the same dir_, so the second run sees what the
  // first one stored.
  process_->stop();
  start();
  auto second = chat_.result("second", kWait);
  ASSERT_TRUE(second) << process_->stderr_text();
  // The cookie had a max-age, so it survives the restart together with the localStorage item.
  EXPECT_EQ((*second)["cookie"], "session=signed-in");
  EXPECT_EQ((*second)["draft"], "hello");
}

TEST_F(VelmorE2E, DeepLinkComesFromTheCommandLine) {
  chat_.page("/index.html", page(R"(<script>
outcome('plugin:deep-link|get_current').then((current) => report('current', current));
</script>)"));
  start({}, {"--ignored", "velmor://join/abc"});
  auto current = chat_.result("current", kWait);
  ASSERT_TRUE(current) << process_->stderr_text();
  // get_current answers a list, here with the single URL from the command line.
  EXPECT_EQ(*current, JsonValue({{"ok", {"velmor://join/abc"}}}));
}

TEST_F(VelmorE2E, UpdaterEndpointWithoutHttpsStopsStartUp) {
  // This build is started directly rather than through start, since it must fail before any page
  // loads. It is a separate build whose updater endpoint does not use https.
  VelmorProcess process(VELMOR_E2E_HTTP_UPDATER_PROGRAM, dir_.path() / "stderr.txt");
  // Each start-up failure in this file exits with 101, and standard error holds exactly one line.
  EXPECT_EQ(process.wait_exit(kWait), 101);
  EXPECT_EQ(process.stderr_text(),
            "error while building the application: plugins.updater: The configured updater "
            "endpoint must use a "
            "secure protocol like `https`.\n");
}

TEST_F(VelmorE2E, MissingDisplayStopsStartUp) {
  // Both DISPLAY and WAYLAND_DISPLAY are removed from the program's environment, so it has no
  // display to open.
  VelmorProcess process(VELMOR_E2E_PROGRAM, dir_.path() / "stderr.txt", {},
                        {"DISPLAY", "WAYLAND_DISPLAY"});
  EXPECT_EQ(process.wait_exit(kWait), 101);
  EXPECT_EQ(process.stderr_text(),
            "error while building the application: cannot open the display\n");
}

// The program copied without the module its web views load for the bridge.
TEST_F(VelmorE2E, MissingBridgeModuleStopsStartUp) {
  const std::filesystem::path bin = dir_.path() / "alone" / "bin";
  std::filesystem::create_directories(bin);
  // Only the binary is copied into alone/bin. The module path it looks for,
  // lib/velmor/web-extensions next to bin, does not exist there.
  std::filesystem::copy_file(VELMOR_E2E_PROGRAM, bin / "velmor");
  VelmorProcess process(bin / "velmor", dir_.path() / "stderr.txt");
  EXPECT_EQ(process.wait_exit(kWait), 101);
  // canonical resolves any links in the temporary path, so the expected text matches the path the
  // program prints.
  const auto module = std::filesystem::canonical(bin).parent_path() / "lib/velmor/web-extensions" /
                      "libvelmor-bridge.so";
  EXPECT_EQ(process.stderr_text(),
            "error while building the application: the bridge's web "
            "process module " +
                module.string() + " is missing\n");
}

}  // namespace
}  // namespace velmor::testing
