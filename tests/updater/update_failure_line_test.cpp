// The line a failed check prints when the release names a package address
// that the URL parser refuses: the address shows without its user
// information, query and fragment, whatever characters those hold.

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>

#include "src/updater/update_loop.hpp"
#include "tests/updater/update_cycle_fixture.hpp"

namespace velmor {
namespace {

using namespace std::chrono_literals;

// Standard error goes into a pipe while this lives.
class StderrPipe {
 public:
  StderrPipe() {
    std::fflush(stderr);
    if (::pipe(pipe_) != 0) throw std::system_error(errno, std::generic_category(), "pipe");
    saved_ = ::dup(STDERR_FILENO);
    ::dup2(pipe_[1], STDERR_FILENO);
    ::close(pipe_[1]);
  }
  ~StderrPipe() {
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    ::close(pipe_[0]);
  }
  StderrPipe(const StderrPipe&) = delete;
  StderrPipe& operator=(const StderrPipe&) = delete;

  // The next line written, without its line end; empty when none came within
  // a minute (a guard against hanging only).
  std::string next_line() {
    std::size_t end;
    while ((end = received_.find('\n')) == std::string::npos) {
      pollfd ready{pipe_[0], POLLIN, 0};
      if (::poll(&ready, 1, 60'000) <= 0) return {};
      char chunk[4096];
      const ssize_t count = ::read(pipe_[0], chunk, sizeof chunk);
      if (count <= 0) return {};
      received_.append(chunk, static_cast<std::size_t>(count));
    }
    std::string line = received_.substr(0, end);
    received_.erase(0, end + 1);
    return line;
  }

 private:
  int pipe_[2] = {-1, -1};
  int saved_ = -1;
  std::string received_;
};

class UpdateFailureLine : public test::UpdateCycleFixture {};

TEST_F(UpdateFailureLine, RefusedPackageAddressShowsWithoutItsSecrets) {
  struct Case {
    std::string address;
    std::string line;
  };
  const std::string port_refused =
      R"(update check failed: invalid URL: "https://example.test:99999/p.zip" (port-out-of-range))";
  const Case cases[] = {
      {"https://user:pa\"ss@example.test:99999/p.zip", port_refused},
      // The backslash ends the authority: "pa\ss@example.test" is a port.
      {"https://user:pa\\ss@example.test:99999/p.zip",
       R"(update check failed: invalid URL: "https://example.test:99999/p.zip" (port-invalid))"},
      {"https://user:se\tcret@example.test:99999/p.zip", port_refused},
      {"https://example.test:99999/p.zip?sig=a\\b\"c", port_refused},
      {"https://example.test:99999/p.zip#sig=\x01secret", port_refused},
      {"https://example.test:99999/p.zip?v=2#token=SECRET123?v=2", port_refused},
      {"https:\\\\user:secret@example.test:99999/p.zip",
       R"(update check failed: invalid URL: "https:\\\\example.test:99999/p.zip" (port-out-of-range))"},
      {"//user:secret@example.test/p.zip?sig=s",
       R"(update check failed: invalid URL: "//example.test/p.zip" (missing-scheme-non-relative-URL))"},
  };

  std::atomic<std::size_t> index = 0;
  server_.server().Get("/refused.json", [&](const httplib::Request&, httplib::Response& response) {
    const JsonValue platform = {{"url", cases[index].address}, {"signature", "c2ln"}};
    const JsonValue release = {{"version", "1.3.0"}, {"platforms", {{"windows-x86_64", platform}}}};
    response.set_content(release.dump(), "application/json");
  });
  const ApplicationHandle app = make_app("/refused.json");

  for (; index < std::size(cases); ++index) {
    SCOPED_TRACE(cases[index].address);
    StderrPipe standard_error;
    // One check: the next would come after an hour.
    TaskRuntime runtime;
    spawn_task(runtime, run_update_loop(app.clone(), UpdateLoopWaits{0ms, 1h}));
    EXPECT_EQ(standard_error.next_line(), cases[index].line);
  }
}

}  // namespace
}  // namespace velmor
