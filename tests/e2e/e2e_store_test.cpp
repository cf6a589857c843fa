// Store changes in the real program reach the disk however the session ends:
// a signal of the session, the loss of the display, and after saves that
// failed while the disk could not be written.

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "tests/e2e/e2e_fixture.hpp"

namespace velmor::testing {
namespace {

// Sets `value` under "k" of session.json and reports `name` once `set` answered.
std::string set_page(const std::string& name, const std::string& value) {
  return page("<script>outcome('plugin:store|set', { path: 'session.json', key: 'k', value: '" +
              value + "' }).then((answer) => report('" + name + "', answer));</script>");
}

class VelmorStoreE2E : public ProgramTest {
 protected:
  std::filesystem::path store_file() const {
    return dir_.path() / "data" / "ai.velmor.chat" / "stores" / "session.json";
  }
  JsonValue stored() const {
    std::ifstream in(store_file());
    std::stringstream text;
    text << in.rdbuf();
    return JsonValue::parse(text.str(), nullptr, false);
  }
};

// A value set just before the session ends is on disk, and the program ends
// as when its window is closed.
TEST_F(VelmorStoreE2E, SessionSignalsLeaveAsClosingTheWindowDoes) {
  const struct {
    const char* name;
    int signal;
  } cases[] = {{"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}, {"SIGINT", SIGINT}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    chat_.page("/index.html", set_page(c.name, c.name));
    start();
    auto answer = chat_.result(c.name, kWait);
    ASSERT_TRUE(answer) << process_->stderr_text();
    ASSERT_EQ(*answer, JsonValue({{"ok", nullptr}}));
    ASSERT_EQ(::kill(process_->pid(), c.signal), 0);
    EXPECT_EQ(process_->wait_exit(kWait), 0) << process_->stderr_text();
    EXPECT_EQ(stored(), JsonValue({{"k", c.name}}));
  }
}

// Makes the program's writes of files past `bytes` fail with EFBIG, as on a
// full disk; without a limit, writing works again.
bool limit_file_size(pid_t pid, std::optional<rlim_t> bytes) {
  rlimit limit{};
  if (::prlimit(pid, RLIMIT_FSIZE, nullptr, &limit) != 0) return false;
  limit.rlim_cur = bytes.value_or(limit.rlim_max);
  return ::prlimit(pid, RLIMIT_FSIZE, &limit, nullptr) == 0;
}

std::size_t count(const std::string& text, const std::string& part) {
  std::size_t found = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++found;
  return found;
}

// A change whose automatic save failed stays pending and reaches the disk
// once writing works again; the failures make one line.
TEST_F(VelmorStoreE2E, AValueWhoseSaveFailedIsWrittenOnceWritingWorks) {
  const std::string value(64 * 1024, 'v');  // past the limit of the failing writes
  chat_.page("/index.html", page(R"(<script>
(async () => {
  report('loaded', true);
  while (!(await fetch('/go')).ok) await new Promise((resume) => setTimeout(resume, 20));
  report('set', await outcome('plugin:store|set', { path: 'session.json', key: 'k', value: 'v'.repeat(65536) }));
})();
</script>)"));
  start();
  ASSERT_TRUE(chat_.result("loaded", kWait)) << process_->stderr_text();
  // Standard error, a file too, stays below the limit.
  ASSERT_LT(process_->stderr_text().size(), 8u * 1024) << process_->stderr_text();
  ASSERT_TRUE(limit_file_size(process_->pid(), 16 * 1024));
  chat_.page("/go", "go");
  auto answer = chat_.result("set", kWait);
  ASSERT_TRUE(answer) << process_->stderr_text();
  ASSERT_EQ(*answer, JsonValue({{"ok", nullptr}}));
  const auto guard = std::chrono::steady_clock::now() + kWait;
  while (process_->stderr_text().find("store save failed") == std::string::npos &&
         std::chrono::steady_clock::now() < guard) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(limit_file_size(process_->pid(), std::nullopt));
  ASSERT_EQ(::kill(process_->pid(), SIGTERM), 0);
  EXPECT_EQ(process_->wait_exit(kWait), 0);
  EXPECT_EQ(stored(), JsonValue({{"k", value}}));
  const std::string errors = process_->stderr_text();
  EXPECT_EQ(count(errors, "store save failed"), 1u) << errors;
  EXPECT_NE(errors.find("store \"session.json\": cannot write: File too large"), std::string::npos)
      << errors;
}

// An X server of the test's own, which it can end: Xvfb picks a free display
// number itself and tells it once it accepts connections.
class PrivateXServer {
 public:
  PrivateXServer() {
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      ::close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x800x24", "-nolisten",
               "tcp", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    std::string number;
    pollfd ready{fds[0], POLLIN, 0};
    char c = 0;
    while (::poll(&ready, 1, static_cast<int>(kWait / std::chrono::milliseconds(1))) == 1 &&
           ::read(fds[0], &c, 1) == 1 && c != '\n') {
      number += c;
    }
    ::close(fds[0]);
    if (!number.empty() && c == '\n') display_ = ":" + number;
  }
  ~PrivateXServer() { end(); }
  PrivateXServer(const PrivateXServer&) = delete;
  PrivateXServer& operator=(const PrivateXServer&) = delete;

  // Empty when the server did not start.
  const std::string& display() const { return display_; }
  void end() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

TEST_F(VelmorStoreE2E, AValueSetJustBeforeTheDisplayIsLostIsOnDisk) {
  PrivateXServer x_server;
  ASSERT_FALSE(x_server.display().empty()) << "Xvfb did not start";
  chat_.page("/index.html", set_page("set", "kept"));
  process_ =
      std::make_unique<VelmorProcess>(VELMOR_E2E_PROGRAM, dir_.path() / "stderr.txt",
                                      std::vector<std::string>{"DISPLAY=" + x_server.display()},
                                      std::vector<std::string>{"WAYLAND_DISPLAY"});
  auto answer = chat_.result("set", kWait);
  ASSERT_TRUE(answer) << process_->stderr_text();
  ASSERT_EQ(*answer, JsonValue({{"ok", nullptr}}));
  x_server.end();
  EXPECT_TRUE(process_->wait_exit(kWait).has_value())
      << "the program ends by exiting: " << process_->stderr_text();
  EXPECT_EQ(stored(), JsonValue({{"k", "kept"}}));
}

}  // namespace
}  // namespace velmor::testing
