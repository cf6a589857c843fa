#pragma once

// What the end-to-end tests share: the chat port of the test build, the hang
// guard, the scenario helpers of their pages and a fixture that runs the
// program against a recording system handler.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/chat_server.hpp"
#include "tests/e2e/velmor_process.hpp"
#include "tests/support/test_support.hpp"

namespace velmor::testing {

inline constexpr int kChatPort = VELMOR_E2E_CHAT_PORT;
inline constexpr std::chrono::seconds kWait{300};  // a guard against hanging only

// The test server's address under another host name: another origin, or the
// chat origin itself with "127.0.0.1".
inline std::string chat_host(const std::string& host) {
  return "http://" + host + ":" + std::to_string(kChatPort);
}

// Scenario helpers every page gets: report(name, value) posts to the server;
// outcome(command, args) gives {ok: result} or {error: text};
// report_when_answered(name) reports once the program has answered a call
// made after everything the page did or queued before.
inline const std::string kPageHelpers = R"(<script>
function report(name, value) {
  return fetch('/result/' + name, { method: 'POST', body: JSON.stringify(value) });
}
async function outcome(command, args) {
  try { return { ok: await window.velmor.call(command, args) }; } catch (error) { return { error: error }; }
}
async function report_when_answered(name) {
  await new Promise((resolve) => setTimeout(resolve));
  await outcome('plugin:os|platform');
  return report(name, {});
}
</script>)";

// A page with the helpers and `extra_head` in its head.
inline std::string page(const std::string& body, const std::string& extra_head = "") {
  return "<!doctype html><html><head>" + kPageHelpers + extra_head + "</head><body>" + body +
         "</body></html>";
}

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override { handler_.install(dir_.path()); }

  void start(std::vector<std::string> env = {}, std::vector<std::string> arguments = {}) {
    process_ = std::make_unique<VelmorProcess>(VELMOR_E2E_PROGRAM, dir_.path() / "stderr.txt",
                                               std::move(env), std::vector<std::string>{},
                                               std::move(arguments));
  }

  // Waits for the page's report `all_sent`, made once the program has
  // answered a call sent after everything the page did, and for `count`
  // items at the system handler; then ends the program and every handler
  // and gives all that was handed over: a second hand-over of an item shows.
  std::multiset<std::string> handed_over(std::size_t count, const std::string& all_sent) {
    EXPECT_TRUE(chat_.result(all_sent, kWait)) << "no report " << all_sent;
    auto deadline = std::chrono::steady_clock::now() + kWait;
    while (handler_.records().size() < count && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    process_->stop();
    handler_.settle();
    auto records = handler_.records();
    return {records.begin(), records.end()};
  }

  TempDir dir_;
  RecordingSystemHandler handler_;
  ChatServer chat_{kChatPort};
  std::unique_ptr<VelmorProcess> process_;
};

}  // namespace velmor::testing
