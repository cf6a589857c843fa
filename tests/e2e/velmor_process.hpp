#pragma once

// The real program as a child process, its standard error kept in a file.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace velmor::testing {

class VelmorProcess {
 public:
  // Starts `program` with `arguments`, the test process's environment,
  // `extra_env` ("NAME=value") added and the names in `unset_env` removed.
  VelmorProcess(const std::filesystem::path& program, const std::filesystem::path& stderr_file,
                std::vector<std::string> extra_env = {}, std::vector<std::string> unset_env = {},
                std::vector<std::string> arguments = {});
  ~VelmorProcess();  // ends the process (SIGTERM, then SIGKILL) when still running
  VelmorProcess(const VelmorProcess&) = delete;
  VelmorProcess& operator=(const VelmorProcess&) = delete;

  // The exit code once the process has ended within `limit`; nullopt otherwise
  // (or when a signal ended it).
  std::optional<int> wait_exit(std::chrono::milliseconds limit);
  void stop();
  std::string stderr_text() const;
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  bool ended_ = false;
  int status_ = 0;
  std::filesystem::path stderr_file_;
};

}  // namespace velmor::testing
