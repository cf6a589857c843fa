// The bridge and the link-click script in the real program: command keys and
// arguments that hold any character, frames with an opaque origin, and links
// inside SVG.

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <thread>

#include "tests/e2e/e2e_fixture.hpp"

namespace velmor::testing {
namespace {

using namespace std::chrono_literals;

// raw(detail) sends a call past window.velmor, straight to the shell's entry
// point, as a hostile page can, and gives the shell's answer.
const std::string kRawCall = R"(<script>
function raw(detail) {
  return new Promise((resolve) => {
    velmorBridgePost(detail.command, detail.args, (answer) => resolve(JSON.parse(answer)));
  });
}
</script>)";

std::string raw_page(const std::string& body) { return page(body, kRawCall); }

class VelmorBridgeE2E : public ProgramTest {};

// A key reaches the permission check whole, whatever it holds, and its
// refusal repeats it character for character.
TEST_F(VelmorBridgeE2E, KeysWithLineBreaksAndNulAreCheckedAndEchoedWhole) {
  chat_.page("/index.html", raw_page(R"(<script>
(async () => {
  const keys = {
    lf: 'plugin:os|arch\nzzz',
    cr: 'plugin:os|arch\rzzz',
    crlf: 'plugin:os|arch\r\n',
    nul: 'plugin:os|arch\u0000zzz',
    separator: 'plugin:os|arch\u2028zzz',
  };
  const r = {};
  for (const [name, key] of Object.entries(keys)) {
    const answer = await outcome(key);
    r[name] = { error: answer.error, echoed: answer.error === 'Command ' + key + ' not allowed by ACL' };
  }
  // UTF-8 cannot hold a lone surrogate: such a key is refused for it.
  r.lone = await outcome('plugin:os|arch\ud800zzz');
  r.arch = await outcome('plugin:os|arch');
  report('keys', r);
})();
</script>)"));
  start();
  auto r = chat_.result("keys", kWait);
  ASSERT_TRUE(r) << process_->stderr_text();
  const std::pair<const char*, std::string> keys[] = {
      {"lf", "plugin:os|arch\nzzz"},
      {"cr", "plugin:os|arch\rzzz"},
      {"crlf", "plugin:os|arch\r\n"},
      {"nul", std::string("plugin:os|arch\0zzz", 18)},
      {"separator", "plugin:os|arch\xE2\x80\xA8zzz"},
  };
  for (const auto& [name, key] : keys) {
    EXPECT_EQ((*r)[name]["error"], "Command " + key + " not allowed by ACL") << name;
    EXPECT_EQ((*r)[name]["echoed"], true) << name;
  }
  EXPECT_EQ((*r)["lone"],
            (JsonValue{{"error", "the command holds a lone surrogate (U+D800) at index 14"}}));
  EXPECT_TRUE((*r)["arch"]["ok"].is_string()) << (*r)["arch"];
}

// Arguments with a lone surrogate anywhere are refused with the place that
// holds it, and change nothing; text that is no JSON is refused with an error
// that says so.
TEST_F(VelmorBridgeE2E, ArgumentsWithALoneSurrogateAreRefusedAndChangeNothing) {
  chat_.page("/index.html", raw_page(R"(<script>
(async () => {
  const r = {};
  const store = (command, args) => outcome('plugin:store|' + command, Object.assign({ path: 'lone.json' }, args));
  r.first = await store('set', { key: 'k\ud800', value: 'first' });
  r.second = await store('set', { key: 'k\udc00', value: 'second' });
  r.value = await store('set', { key: 'k', value: ['a', { b: 'x\ud800y' }] });
  r.keys = await store('keys', {});
  r.emit = await outcome('plugin:event|emit', { event: 'lone', payload: 'x\udc00' });
  const text = '{"path":"lone.json","key":"k\udbff","value":1}';
  r.raw_text = await raw({ command: 'plugin:store|set', args: text });
  r.raw_index = text.indexOf('\udbff');
  r.keys_after = await store('keys', {});
  r.unreadable = await raw({ command: 'plugin:os|platform', args: '{"unclosed"' });
  r.absent = await raw({ command: 'plugin:os|platform' });
  r.command_not_text = await raw({ command: 5, args: '{}' });
  r.no_command = await raw({ args: '{}' });
  report('args', r);
})();
</script>)"));
  start();
  auto r = chat_.result("args", kWait);
  ASSERT_TRUE(r) << process_->stderr_text();
  const std::string set = "Command plugin:store|set: the arguments hold a lone surrogate ";
  EXPECT_EQ((*r)["first"], (JsonValue{{"error", set + "(U+D800) at /key"}}));
  EXPECT_EQ((*r)["second"], (JsonValue{{"error", set + "(U+DC00) at /key"}}));
  EXPECT_EQ((*r)["value"], (JsonValue{{"error", set + "(U+D800) at /value/1/b"}}));
  EXPECT_EQ((*r)["keys"], (JsonValue{{"ok", JsonValue::array()}}));
  EXPECT_EQ((*r)["emit"],
            (JsonValue{{"error",
                        "Command plugin:event|emit: the arguments hold a lone surrogate "
                        "(U+DC00) at /payload"}}));
  EXPECT_EQ((*r)["raw_text"]["error"], "the arguments hold a lone surrogate (U+DBFF) at index " +
                                           std::to_string((*r)["raw_index"].get<int>()) +
                                           " of their text");
  EXPECT_EQ((*r)["keys_after"], (JsonValue{{"ok", JsonValue::array()}}));
  ASSERT_TRUE((*r)["unreadable"]["error"].is_string()) << (*r)["unreadable"];
  EXPECT_TRUE((*r)["unreadable"]["error"].get<std::string>().starts_with(
      "Command plugin:os|platform: the arguments are not valid JSON: "))
      << (*r)["unreadable"];
  EXPECT_EQ((*r)["absent"]["ok"], "linux");
  EXPECT_EQ((*r)["command_not_text"]["error"], "malformed bridge call");
  EXPECT_EQ((*r)["no_command"]["error"], "malformed bridge call");
}

// An entry point speaks for its own document only. A page of another origin
// keeps its frame's entry point and bridge, moves the frame to the chat
// origin and calls through both: neither gets a grant, while the chat
// document in the frame keeps its own.
TEST_F(VelmorBridgeE2E, AnEntryPointKeptPastItsDocumentGetsNoGrant) {
  chat_.page("/index.html",
             page("<iframe src=\"" + chat_host("localhost") + "/outer.html\"></iframe>"));
  chat_.page("/outer.html", page(R"(<iframe id="inner" src="/inner.html"></iframe>
<script>
const inner = document.getElementById('inner');
inner.addEventListener('load', () => {
  const post = inner.contentWindow.velmorBridgePost;
  const call = inner.contentWindow.velmor.call;
  inner.addEventListener('load', async () => {
    const r = {};
    r.post = await new Promise((resolve) =>
      post('plugin:window|title', '{}', (answer) => resolve(JSON.parse(answer))));
    r.call = await call('plugin:window|title').then((ok) => ({ ok }), (error) => ({ error }));
    report('stale', r);
  }, { once: true });
  inner.src = ')" + chat_host("127.0.0.1") +
                                 R"(/target.html';
}, { once: true });
</script>)"));
  chat_.page("/inner.html", page("<p>inner</p>"));
  chat_.page("/target.html", page(R"(<script>
(async () => { report('target', { title: await outcome('plugin:window|title') }); })();
</script>)"));
  start();
  auto target = chat_.result("target", kWait);
  auto stale = chat_.result("stale", kWait);
  ASSERT_TRUE(target && stale) << process_->stderr_text();
  EXPECT_EQ((*target)["title"]["ok"], "velmor");
  EXPECT_EQ((*stale)["post"],
            (JsonValue{{"error", "Command plugin:window|title not allowed by ACL"}}));
  EXPECT_EQ((*stale)["call"],
            (JsonValue{{"error", "Command plugin:window|title not allowed by ACL"}}));
}

// A page in the back-forward cache runs none of its code: an answer that
// arrives while it is there settles once the page is shown again.
TEST_F(VelmorBridgeE2E, AnAnswerWaitsWhileItsPageIsInTheBackForwardCache) {
  chat_.page("/index.html", page(R"(<script>
const log = [];
let shown = true;
const reportWhenBothIn = () => {
  if (log.some((entry) => entry.startsWith('answer')) && log.includes('pageshow')) report('bfcache', log);
};
window.addEventListener('pagehide', (event) => {
  if (!event.persisted) return;
  shown = false;
  log.push('pagehide');
  velmor.call('plugin:window|title').then((title) => {
    log.push('answer ' + (shown ? 'shown ' : 'cached ') + title);
    reportWhenBothIn();
  });
});
window.addEventListener('pageshow', (event) => {
  if (!event.persisted) return;
  shown = true;
  log.push('pageshow');
  reportWhenBothIn();
});
window.addEventListener('load', () => setTimeout(() => { location.href = '/second.html'; }));
</script>)"));
  chat_.page("/second.html", page(R"(<script>
window.addEventListener('load', () => setTimeout(() => report('second', {}).then(() => history.back())));
</script>)"));
  start();
  ASSERT_TRUE(chat_.result("second", kWait)) << process_->stderr_text();
  auto r = chat_.result("bfcache", kWait);
  ASSERT_TRUE(r) << process_->stderr_text();
  EXPECT_EQ(*r, (JsonValue{"pagehide", "pageshow", "answer shown velmor"}));
}

// A sandboxed frame served from the chat origin has an opaque origin: no
// command is granted to it, while the page and its ordinary frames keep theirs.
TEST_F(VelmorBridgeE2E, SandboxedFrameOfTheChatOriginGetsNoGrant) {
  chat_.page("/index.html", raw_page(R"(
<iframe sandbox="allow-scripts" src="/sandboxed.html"></iframe>
<iframe src="/trusted.html"></iframe>
<script>
(async () => {
  report('main', {
    title: await outcome('plugin:window|title'),
    store: await outcome('plugin:store|get', { path: 'e2e.json', key: 'k' }),
  });
})();
</script>)"));
  const std::string calls = R"(
    title: await outcome('plugin:window|title'),
    inner_size: await outcome('plugin:window|inner_size'),
    store: await outcome('plugin:store|get', { path: 'e2e.json', key: 'k' }),
    open_url: await outcome('plugin:opener|open_url', { url: 'https://example.test/sandboxed' }),
    reveal: await outcome('plugin:opener|reveal_item_in_dir', { path: '/tmp' }),
    platform: await outcome('plugin:os|platform'),)";
  chat_.page("/sandboxed.html",
             page("<script>(async () => { report('sandboxed', { origin: self.origin," + calls +
                  " }); })();</script>"));
  chat_.page("/trusted.html", page("<script>(async () => { report('trusted', { title: await "
                                   "outcome('plugin:window|title') }); })();</script>"));
  start();
  auto main = chat_.result("main", kWait);
  auto sandboxed = chat_.result("sandboxed", kWait);
  auto trusted = chat_.result("trusted", kWait);
  ASSERT_TRUE(main && sandboxed && trusted) << process_->stderr_text();
  EXPECT_EQ((*main)["title"]["ok"], "velmor");
  EXPECT_EQ((*main)["store"], (JsonValue{{"ok", nullptr}}));
  EXPECT_EQ((*trusted)["title"]["ok"], "velmor");
  EXPECT_EQ((*sandboxed)["origin"], "null");
  const std::pair<const char*, const char*> refused[] = {
      {"title", "plugin:window|title"},
      {"inner_size", "plugin:window|inner_size"},
      {"store", "plugin:store|get"},
      {"open_url", "plugin:opener|open_url"},
      {"reveal", "plugin:opener|reveal_item_in_dir"},
      {"platform", "plugin:os|platform"},
  };
  for (const auto& [name, key] : refused) {
    EXPECT_EQ((*sandboxed)[name],
              (JsonValue{{"error", std::string("Command ") + key + " not allowed by ACL"}}))
        << name;
  }
  EXPECT_TRUE(handed_over(0, "sandboxed").empty());
}

// SVG anchors carry their address and target as animated strings; their
// clicks are taken like those of HTML anchors. A later window listener sees
// the script's decision and keeps every link from navigating.
TEST_F(VelmorBridgeE2E, SvgLinksForNewWindowsGoToTheSystemHandlerOnce) {
  chat_.page("/index.html", raw_page(R"(
<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="400" height="60">
  <a href="mailto:svg@example.test" target="_blank"><rect id="mail" width="50" height="50"/></a>
  <a xlink:href="https://example.test/xlink" target="_blank"><rect id="xlink" x="60" width="50" height="50"/></a>
  <a href="/svg-relative" target="_blank"><rect id="relative" x="120" width="50" height="50"/></a>
  <a href="tel:+200"><rect id="ctrl" x="180" width="50" height="50"/></a>
  <a href="https://example.test/same-window"><rect id="plain" x="240" width="50" height="50"/></a>
  <a target="_blank"><rect id="nohref" x="300" width="50" height="50"/></a>
</svg>
<script>
const taken = {};
let current = '';
window.addEventListener('click', (event) => {
  taken[current] = event.defaultPrevented;
  event.preventDefault();
});
window.addEventListener('load', () => {
  const click = (id, extra) => {
    current = id;
    document.getElementById(id).dispatchEvent(new MouseEvent('click',
        Object.assign({ bubbles: true, cancelable: true, composed: true, button: 0 }, extra)));
  };
  click('mail', {});
  click('xlink', {});
  click('relative', {});
  click('ctrl', { ctrlKey: true });
  click('plain', {});
  click('nohref', {});
  report('clicks', taken);
  report_when_answered('all-sent');
});
</script>)"));
  start();
  auto taken = chat_.result("clicks", kWait);
  ASSERT_TRUE(taken) << process_->stderr_text();
  EXPECT_EQ(*taken, (JsonValue{{"mail", true},
                               {"xlink", true},
                               {"relative", true},
                               {"ctrl", true},
                               {"plain", false},
                               {"nohref", false}}));
  EXPECT_EQ(handed_over(4, "all-sent"),
            (std::multiset<std::string>{"mailto:svg@example.test", "https://example.test/xlink",
                                        chat_.origin() + "/svg-relative", "tel:+200"}))
      << process_->stderr_text();
}

}  // namespace
}  // namespace velmor::testing
