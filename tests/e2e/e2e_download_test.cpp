// The real program's in-app downloads, against local servers.

#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/resource.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <thread>

#include "tests/e2e/chat_server.hpp"
#include "tests/e2e/e2e_fixture.hpp"
#include "tests/e2e/velmor_process.hpp"
#include "tests/support/test_support.hpp"

namespace velmor::testing {
namespace {

using namespace std::chrono_literals;

// Whether `pid`, a child of this process, still runs: one that ended stays a
// zombie until it is reaped.
bool is_running(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::size_t name_end = stat.rfind(')');
  if (name_end == std::string::npos || name_end + 2 >= stat.size()) return false;
  char state = stat[name_end + 2];
  return state != 'Z' && state != 'X';
}

// The lines of `text` that start with `prefix`.
std::vector<std::string> lines_starting_with(const std::string& text, const std::string& prefix) {
  std::vector<std::string> found;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with(prefix)) found.push_back(line);
  }
  return found;
}

// Lowers this process's file-size limit until released; a process started
// meanwhile keeps the lower limit.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit lowered = saved_;
    lowered.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &lowered);
  }
  ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &saved_); }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
};

TEST(VelmorDownloadE2E, DownloadPastTheFileSizeLimitFailsAndTheProgramGoesOn) {
  TempDir dir;
  RecordingSystemHandler handler;
  handler.install(dir.path());
  ChatServer chat(kChatPort);
  TestCertificate certificate = TestCertificate::make(dir.path());
  TestHttpServer files(certificate);
  // Room for what the web view writes; the download goes past it.
  constexpr std::size_t limit = 64 << 20;
  constexpr std::size_t size = limit + (32 << 20);
  files.server().Get(
      "/api/files/big.pdf", [](const httplib::Request&, httplib::Response& response) {
        response.set_content_provider(
            size, "application/pdf", [](std::size_t offset, std::size_t, httplib::DataSink& sink) {
              std::string block(std::min<std::size_t>(1 << 20, size - offset), 'x');
              return sink.write(block.data(), block.size());
            });
      });
  files.start();
  const std::string link =
      "https://localhost:" + std::to_string(files.port()) + "/api/files/big.pdf?sig=abc";
  chat.page("/index.html", "<!doctype html><script>window.open('" + link + "');</script>");

  // The program starts as a shell would start it: the signal a write past the
  // limit raises ends the process unless the program itself says otherwise.
  std::signal(SIGXFSZ, SIG_DFL);
  std::unique_ptr<VelmorProcess> program;
  {
    FileSizeLimit limited(limit);
    program = std::make_unique<VelmorProcess>(
        VELMOR_E2E_PROGRAM, dir.path() / "stderr.txt",
        std::vector<std::string>{"SSL_CERT_FILE=" + certificate.cert_file.string()});
  }
  auto deadline = std::chrono::steady_clock::now() + kWait;
  while (handler.records().empty() && is_running(program->pid()) &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_TRUE(is_running(program->pid())) << program->stderr_text();
  program->stop();
  handler.settle();

  EXPECT_EQ(handler.records(), std::vector<std::string>{link});
  EXPECT_EQ(lines_starting_with(program->stderr_text(), "in-app download failed"),
            std::vector<std::string>{
                "in-app download failed, opening in the browser instead: cannot write the file: "
                "File too large"})
      << program->stderr_text();
  EXPECT_FALSE(std::filesystem::exists(handler.home() / "Downloads" / "big.pdf"));
}

}  // namespace
}  // namespace velmor::testing
