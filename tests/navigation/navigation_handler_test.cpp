/*
 * Checks the guard a NavigationHandler applies to addresses. Hosts under the guarded domain
 * example.com are cancelled unless an allow rule covers them, while other hosts and other schemes
 * proceed. A cancelled address is also handed to the system handler through the app's OpenerState.
 * A recording handler, installed once for the whole test program, collects these handovers, and
 * each test compares its sorted records with what it expects.
 */
#include "src/navigation/navigation_handler.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/opener/opener.hpp"
#include "tests/support/test_support.hpp"

namespace velmor {
namespace {

// A function-local static, so the global environment and every test share one recorder for the
// whole run.
testing::RecordingSystemHandler& system_handler() {
  static testing::RecordingSystemHandler handler;
  return handler;
}

class RecordingEnvironment : public ::testing::Environment {
 public:
  // Runs once before any test and installs the recorder under a temporary directory owned by the
  // environment.
  void SetUp() override { system_handler().install(root_.path()); }

 private:
  testing::TempDir root_;
};

// Registered during static initialisation; gtest takes ownership of the environment and calls its
// SetUp first.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new RecordingEnvironment);

// Guarded domain example.com; a plain rule for app.example.com and a wildcard
// rule for cdn.example.com.
NavigationHandler make_handler(bool with_opener = true) {
  // Leaving OpenerState out gives a handler that still cancels guarded addresses but hands none
  // over, as the last test shows.
  ApplicationHandle app = ApplicationHandle::create({});
  if (with_opener) app.manage(std::make_shared<OpenerState>());
  const std::vector<std::string_view> allow{"app.example.com", "*.cdn.example.com"};
  // The plain rule matches app.example.com exactly; the wildcard matches hosts with at least one
  // label before cdn.example.com, but not cdn.example.com itself.
  auto guard = build_navigation_guard("example.com", allow);
  EXPECT_TRUE(guard);
  return NavigationHandler{std::move(app), std::move(*guard)};
}

ParsedUrl url(std::string_view text) {
  auto parsed = parse_url(text);
  EXPECT_TRUE(parsed) << text;
  return std::move(*parsed);
}

class NavigationHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Settling before clearing keeps handovers still under way from an earlier test out of this
    // test's records.
    system_handler().settle();
    system_handler().clear();
  }
  // Each address reaches its own handler process, so the records come in any order.
  std::vector<std::string> handed_over() {
    system_handler().settle();
    std::vector<std::string> records = system_handler().records();
    std::sort(records.begin(), records.end());
    return records;
  }
};

// Matching ignores case, a trailing dot, port, path and fragment; hosts that end in or contain
// "example.com" without a dot boundary, and IP addresses, lie outside the guarded domain.
TEST_F(NavigationHandlerTest, AllowedAndOutsideHostsProceed) {
  const NavigationHandler handler = make_handler();
  for (const char* address : {
           "https://app.example.com/chat",
           "https://APP.Example.COM./chat",
           "http://app.example.com:8080/other?q=1#f",
           "https://a.cdn.example.com/file",
           "https://x.y.cdn.example.com/",
           "https://example.org/",
           "https://badexample.com/",
           "https://example.com.evil.org/",
           "https://192.168.1.1/",
       }) {
    EXPECT_TRUE(navigation_guard_allows(handler, url(address))) << address;
  }
  EXPECT_EQ(handed_over(), std::vector<std::string>{});
}

// Only http and https addresses are guarded: every other scheme proceeds, even with a host inside
// example.com.
TEST_F(NavigationHandlerTest, OtherSchemesProceed) {
  const NavigationHandler handler = make_handler();
  for (const char* address : {
           "about:blank",
           "data:text/html,hi",
           "blob:https://example.com/0b6f",
           "file:///tmp/example.com",
           "ftp://example.com/file",
           "ws://other.example.com/socket",
           "velmor://example.com/x",
       }) {
    EXPECT_TRUE(navigation_guard_allows(handler, url(address))) << address;
  }
  EXPECT_EQ(handed_over(), std::vector<std::string>{});
}

// Refused are the bare domain, the wildcard's base host, an unlisted subdomain, and a subdomain of
// the plainly allowed host, since a plain rule covers only its exact host.
TEST_F(NavigationHandlerTest, GuardedHostsAreCancelledAndSentToTheSystemHandler) {
  const NavigationHandler handler = make_handler();
  const std::vector<std::string> addresses = {
      "https://example.com/",
      "https://EXAMPLE.com./",
      "https://cdn.example.com/file",
      "https://other.example.com/",
      "http://other.example.com:8443/path?q=1#frag",
      "https://a.app.example.com/",
  };
  std::vector<std::string> expected;
  for (const auto& address : addresses) {
    const ParsedUrl parsed = url(address);
    EXPECT_FALSE(navigation_guard_allows(handler, parsed)) << address;
    expected.emplace_back(url_text(parsed));
  }
  EXPECT_EQ(expected[1], "https://example.com./");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(handed_over(), expected);
}

TEST_F(NavigationHandlerTest, PortAndPathDoNotChangeTheAnswer) {
  const NavigationHandler handler = make_handler();
  for (const char* host : {"app.example.com", "example.com", "a.cdn.example.com", "example.net"}) {
    const bool bare = navigation_guard_allows(handler, url(std::string("https://") + host));
    for (const char* rest : {":444/", "/deep/path?x=1", ":8080/p#f"}) {
      EXPECT_EQ(navigation_guard_allows(handler, url(std::string("https://") + host + rest)), bare)
          << host << rest;
    }
  }
}

// Each call consumes a fresh handler; the cancelled address is still handed over.
TEST_F(NavigationHandlerTest, CallOnceGivesTheSameAnswer) {
  EXPECT_TRUE(navigation_handler_call_once(make_handler(), url("https://app.example.com/")));
  EXPECT_FALSE(navigation_handler_call_once(make_handler(), url("https://example.com/once")));
  EXPECT_EQ(handed_over(), std::vector<std::string>{"https://example.com/once"});
}

// The lambda's copy outlives the handler it was made from, and it still both answers and hands
// over.
TEST_F(NavigationHandlerTest, TheWindowsCopyOwnsItsState) {
  std::function<bool(const ParsedUrl&)> callback;
  {
    const NavigationHandler handler = make_handler();
    callback = [handler](const ParsedUrl& address) {
      return navigation_guard_allows(handler, address);
    };
  }
  EXPECT_TRUE(callback(url("https://app.example.com/")));
  EXPECT_FALSE(callback(url("https://example.com/")));
  EXPECT_EQ(handed_over(), std::vector<std::string>{"https://example.com/"});
}

TEST_F(NavigationHandlerTest, CancelsEvenWhenNothingCanOpenTheAddress) {
  const NavigationHandler handler = make_handler(/*with_opener=*/false);
  EXPECT_FALSE(navigation_guard_allows(handler, url("https://example.com/")));
  EXPECT_TRUE(navigation_guard_allows(handler, url("https://app.example.com/")));
  EXPECT_EQ(handed_over(), std::vector<std::string>{});
}

}  // namespace
}  // namespace velmor
