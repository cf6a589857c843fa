// The navigation guard in the real program: guarded hosts of nav.localhost
// (the test build allows ok.nav.localhost and *.open.nav.localhost) never
// receive a request from the window's main frame, whether named by a link, a
// form or a redirect hop; their addresses reach the system browser once;
// frames inside the page still load them.

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "tests/e2e/chat_server.hpp"
#include "tests/e2e/e2e_fixture.hpp"
#include "tests/e2e/velmor_process.hpp"
#include "tests/support/test_support.hpp"

namespace velmor::testing {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kCookie = "session=s3cret";

struct LoggedRequest {
  std::string method;
  std::string host;  // the Host header
  std::string target;
  std::string cookie;
};

// Every host of nav.localhost on one loopback port; logs each request with the
// Host it named. /gate answers once the test opens it.
class GuardedSite {
 public:
  GuardedSite() {
    auto handle = [this](const httplib::Request& request, httplib::Response& response) {
      serve(request, response);
    };
    server_.Get(".*", handle);
    server_.Post(".*", handle);
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~GuardedSite() {
    open_gate();
    server_.stop();
    thread_.join();
  }

  int port() const { return port_; }
  std::string url(const std::string& host, const std::string& target) const {
    return "http://" + host + ":" + std::to_string(port_) + target;
  }
  void page(const std::string& path, std::string html) {
    std::lock_guard lock(mutex_);
    pages_[path] = std::move(html);
  }
  void open_gate() {
    {
      std::lock_guard lock(mutex_);
      gate_open_ = true;
    }
    changed_.notify_all();
  }
  // Waits until `host` asked for `path`.
  bool wait_for(const std::string& host, const std::string& path) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kWait, [&] {
      for (const auto& r : log_) {
        if (r.host == host && r.target == path) return true;
      }
      return false;
    });
  }
  std::vector<LoggedRequest> log() {
    std::lock_guard lock(mutex_);
    return log_;
  }

 private:
  void serve(const httplib::Request& request, httplib::Response& response) {
    std::unique_lock lock(mutex_);
    std::string host = request.get_header_value("Host");
    host = host.substr(0, host.rfind(':'));
    log_.push_back({request.method, host, request.target, request.get_header_value("Cookie")});
    changed_.notify_all();
    if (request.path == "/gate") {
      changed_.wait_for(lock, kWait, [&] { return gate_open_; });
      response.set_content("open", "text/plain");
    } else if (request.path == "/login.html") {
      response.set_header("Set-Cookie",
                          std::string(kCookie) + "; Domain=nav.localhost; Path=/; HttpOnly");
      response.set_content(pages_[request.path], "text/html; charset=utf-8");
    } else if (request.path == "/redirect") {
      response.set_redirect(request.get_param_value("to"));
    } else if (request.path == "/auth") {
      response.status = 401;
      response.set_header("WWW-Authenticate", "Basic realm=\"guarded\"");
    } else if (pages_.count(request.path)) {
      response.set_content(pages_[request.path], "text/html; charset=utf-8");
    } else {
      response.set_content("<!doctype html><p>page of " + host + "</p>",
                           "text/html; charset=utf-8");
    }
  }

  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool gate_open_ = false;
  std::map<std::string, std::string> pages_;
  std::vector<LoggedRequest> log_;
};

class GuardE2E : public ::testing::Test {
 protected:
  void SetUp() override { handler_.install(dir_.path()); }

  void start(std::vector<std::string> env = {}) {
    process_ = std::make_unique<VelmorProcess>(VELMOR_E2E_PROGRAM, dir_.path() / "stderr.txt",
                                               std::move(env));
  }
  // The chat origin's start page goes to `address`.
  void start_at(const std::string& address) {
    chat_.page("/index.html", "<!doctype html><script>location.href = '" + address + "';</script>");
    start();
  }
  bool wait_for_hand_over() {
    auto deadline = std::chrono::steady_clock::now() + kWait;
    while (handler_.records().empty() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(50ms);
    return !handler_.records().empty();
  }
  // Once an address was handed over, serves /after.html, to which a page
  // running kThenAfter goes on; that page reports once the program has
  // answered a call, so the program has decided every navigation before.
  bool all_sent_after_hand_over() {
    if (!wait_for_hand_over()) return false;
    chat_.page("/after.html", page("<script>report_when_answered('all-sent');</script>"));
    return chat_.result("all-sent", kWait).has_value();
  }
  // Ends the program and every handler; all that was handed over. Called once
  // the pages have shown that nothing more is sent, so a second hand-over of
  // an address shows.
  std::multiset<std::string> handed_over() {
    process_->stop();
    handler_.settle();
    auto records = handler_.records();
    return {records.begin(), records.end()};
  }
  std::set<std::string> hosts_seen() {
    std::set<std::string> hosts;
    for (const auto& r : site_.log()) hosts.insert(r.host);
    return hosts;
  }

  TempDir dir_;
  RecordingSystemHandler handler_;
  ChatServer chat_{kChatPort};
  GuardedSite site_;
  std::unique_ptr<VelmorProcess> process_;
};

struct BlockedCase {
  const char* name;
  std::string go;        // script of the allowed page that starts the navigation
  std::string expected;  // the address handed to the browser
};

void PrintTo(const BlockedCase& c, std::ostream* out) { *out << c.name; }

// `text` with each "{port}" replaced by `port`.
std::string at_port(std::string text, int port) {
  for (std::size_t at; (at = text.find("{port}")) != std::string::npos;)
    text.replace(at, 6, std::to_string(port));
  return text;
}

// Goes on to /after.html of its own host once the test serves it.
const std::string kThenAfter = R"(
(async () => {
  for (;;) {
    try { if ((await fetch('/after.html')).ok) break; } catch (e) {}
    await new Promise(r => setTimeout(r, 100));
  }
  location.href = '/after.html';
})();)";

// Goes on to /done.html once /gate answers. Starting the navigation aborts
// the page's pending requests, so a failed wait is repeated.
const std::string kAfterGate = R"(
(async () => {
  for (;;) {
    try { await fetch('/gate'); break; } catch (e) { await new Promise(r => setTimeout(r, 100)); }
  }
  location.href = '/done.html';
})();)";

class GuardBlocks : public GuardE2E, public ::testing::WithParamInterface<BlockedCase> {};

// An allowed page sets a domain cookie and holds a frame of a guarded host;
// once loaded, it starts a main-frame navigation that ends on a guarded host. Once the
// browser has the address, the page, still shown, goes on to an allowed page.
TEST_P(GuardBlocks, GuardedHostGetsNothingAndItsAddressGoesToTheBrowserOnce) {
  const BlockedCase& c = GetParam();
  site_.page("/login.html", "<!doctype html><iframe src='" +
                                site_.url("frame.nav.localhost", "/frame.html") +
                                "'></iframe><form method='post' action='" +
                                site_.url("blocked.nav.localhost", "/post") +
                                "'><input name='secret' value='typed'></form><script>"
                                "window.addEventListener('load', () => {" +
                                at_port(c.go, site_.port()) + kAfterGate + "});</script>");
  start_at(site_.url("ok.nav.localhost", "/login.html"));

  ASSERT_TRUE(wait_for_hand_over()) << process_->stderr_text();
  site_.open_gate();
  EXPECT_TRUE(site_.wait_for("ok.nav.localhost", "/done.html")) << process_->stderr_text();
  EXPECT_EQ(handed_over(), (std::multiset<std::string>{at_port(c.expected, site_.port())}));

  const std::set<std::string> allowed{"ok.nav.localhost", "frame.nav.localhost",
                                      "deep.open.nav.localhost"};
  for (const auto& r : site_.log()) {
    EXPECT_TRUE(allowed.count(r.host)) << r.method << " " << r.host << r.target;
    if (r.target == "/done.html") {
      EXPECT_EQ(r.cookie, kCookie) << "the domain cookie is sent";
    }
  }
  EXPECT_TRUE(site_.wait_for("frame.nav.localhost", "/frame.html"))
      << "a guarded host loads in a frame";
}

INSTANTIATE_TEST_SUITE_P(
    Navigations, GuardBlocks,
    ::testing::Values(
        BlockedCase{"Link", "location.href = 'http://blocked.nav.localhost:{port}/page.html';",
                    "http://blocked.nav.localhost:{port}/page.html"},
        BlockedCase{"GuardedDomainItself", "location.href = 'http://nav.localhost:{port}/';",
                    "http://nav.localhost:{port}/"},
        BlockedCase{"WildcardRuleOwnHost", "location.href = 'http://open.nav.localhost:{port}/';",
                    "http://open.nav.localhost:{port}/"},
        BlockedCase{"UpperCaseAndTrailingDot",
                    "location.href = 'http://BLOCKED.Nav.localhost.:{port}/x?y#z';",
                    "http://blocked.nav.localhost.:{port}/x?y#z"},
        BlockedCase{"AskingForCredentials",
                    "location.href = 'http://blocked.nav.localhost:{port}/auth';",
                    "http://blocked.nav.localhost:{port}/auth"},
        BlockedCase{"FormPost", "document.forms[0].submit();",
                    "http://blocked.nav.localhost:{port}/post"},
        BlockedCase{
            "RedirectIntoTheGuardedDomain",
            "location.href = '/redirect?to=' + "
            "encodeURIComponent('http://blocked.nav.localhost:{port}/target.html?from=ok');",
            "http://blocked.nav.localhost:{port}/target.html?from=ok"},
        BlockedCase{"RedirectChainThroughAnAllowedHost",
                    "location.href = '/redirect?to=' + encodeURIComponent("
                    "'http://deep.open.nav.localhost:{port}/redirect?to=' + "
                    "encodeURIComponent('http://blocked.nav.localhost:{port}/target.html'));",
                    "http://blocked.nav.localhost:{port}/target.html"}),
    [](const auto& param) { return std::string(param.param.name); });

// The same guard on the chat origin's page: allowed hosts, including one under
// a wildcard rule, load in the window; the guarded one reaches neither the
// server nor the window.
TEST_F(GuardE2E, AllowedHostsLoadInTheWindow) {
  const std::string blocked = chat_host("blocked.nav.localhost") + "/blocked.html";
  chat_.page("/index.html", "<!doctype html><script>location.href = '" +
                                chat_host("ok.nav.localhost") + "/ok.html';</script>");
  chat_.page("/ok.html", "<!doctype html><script>location.href = '" +
                             chat_host("deep.open.nav.localhost") + "/deep.html';</script>");
  chat_.page("/deep.html", "<!doctype html><script>location.href = '" + blocked + "';" +
                               kThenAfter + "</script>");
  chat_.page("/blocked.html", "<!doctype html><p>blocked</p>");
  start();
  ASSERT_TRUE(all_sent_after_hand_over()) << process_->stderr_text();
  EXPECT_EQ(handed_over(), (std::multiset<std::string>{blocked}));
  const auto requests = chat_.requests();
  auto seen = [&](const std::string& request) {
    return std::find(requests.begin(), requests.end(), request) != requests.end();
  };
  EXPECT_TRUE(seen("ok.nav.localhost:" + std::to_string(kChatPort) + "/ok.html"));
  EXPECT_TRUE(seen("deep.open.nav.localhost:" + std::to_string(kChatPort) + "/deep.html"));
  EXPECT_FALSE(seen("blocked.nav.localhost:" + std::to_string(kChatPort) + "/blocked.html"));
}

// Nothing listens on the guarded host's port: its address goes to the browser all the same.
TEST_F(GuardE2E, GuardedHostThatNeverAnswersGoesToTheBrowser) {
  std::string gone = "http://gone.nav.localhost:" + std::to_string(closed_port()) + "/page.html";
  chat_.page("/index.html",
             "<!doctype html><script>location.href = '" + gone + "';" + kThenAfter + "</script>");
  start();
  ASSERT_TRUE(all_sent_after_hand_over()) << process_->stderr_text();
  EXPECT_EQ(handed_over(), (std::multiset<std::string>{gone})) << process_->stderr_text();
}

// Without a place to compile the guard's filter the window is not built.
TEST_F(GuardE2E, FilterThatCannotBeCompiledStopsStartUp) {
  const auto not_a_folder = dir_.path() / "not-a-folder";
  std::ofstream(not_a_folder) << "";
  VelmorProcess process(VELMOR_E2E_PROGRAM, dir_.path() / "stderr.txt",
                        {"TMPDIR=" + not_a_folder.string()});
  EXPECT_EQ(process.wait_exit(kWait), 1);
  EXPECT_NE(process.stderr_text().find(
                "Failed to setup app: window \"main\": cannot compile the navigation filter: "),
            std::string::npos)
      << process.stderr_text();
}

}  // namespace
}  // namespace velmor::testing
