#include "tests/e2e/velmor_process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace velmor::testing {

VelmorProcess::VelmorProcess(const std::filesystem::path& program,
                             const std::filesystem::path& stderr_file,
                             std::vector<std::string> extra_env, std::vector<std::string> unset_env,
                             std::vector<std::string> arguments)
    : stderr_file_(stderr_file) {
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_ = ::fork();
  if (pid_ == 0) {
    // The program ends with the test, whatever ends the test.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    int fd = ::open(stderr_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, 2);
    for (const auto& name : unset_env) ::unsetenv(name.c_str());
    for (auto& entry : extra_env) ::putenv(entry.data());
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
}

VelmorProcess::~VelmorProcess() { stop(); }

std::optional<int> VelmorProcess::wait_exit(std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!ended_) {
    pid_t done = ::waitpid(pid_, &status_, WNOHANG);
    if (done == pid_) {
      ended_ = true;
      break;
    }
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (WIFEXITED(status_)) return WEXITSTATUS(status_);
  return std::nullopt;
}

void VelmorProcess::stop() {
  if (ended_ || pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  if (!wait_exit(std::chrono::seconds(60)) && !ended_) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &status_, 0);
    ended_ = true;
  }
}

std::string VelmorProcess::stderr_text() const {
  std::ifstream file(stderr_file_);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace velmor::testing
