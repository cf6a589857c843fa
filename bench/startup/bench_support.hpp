#pragma once

// Helpers of the window benchmarks: a page server on the test builds' chat
// port, programs started in fresh temporary home folders, and the
// proportional set size of a process tree.

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace velmor::bench {

using Clock = std::chrono::steady_clock;

// Serves `pages` on 127.0.0.1:`port`; POST /report/<name> records its body
// and the moment it arrived.
class PageServer {
 public:
  PageServer(int port, std::map<std::string, std::string> pages);
  ~PageServer();

  // Waits for the report `name` (forgetting it); the body and arrival time.
  std::optional<std::pair<std::string, Clock::time_point>> take(const std::string& name,
                                                                std::chrono::milliseconds limit);
  std::string url(const std::string& path) const;

 private:
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_;
  std::map<std::string, std::string> pages_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::string, std::pair<std::string, Clock::time_point>> reports_;
};

// A program started with HOME and the XDG folders in a fresh temporary folder.
class BenchProcess {
 public:
  explicit BenchProcess(std::vector<std::string> argv);
  ~BenchProcess();  // ends the process and all its descendants
  BenchProcess(const BenchProcess&) = delete;
  BenchProcess& operator=(const BenchProcess&) = delete;

  Clock::time_point started() const { return started_; }
  pid_t pid() const { return pid_; }
  // Proportional set size of the process and its descendants, in KiB.
  long tree_pss_kib() const;

 private:
  pid_t pid_ = -1;
  std::filesystem::path home_;
  Clock::time_point started_;
};

double median(std::vector<double> values);

}  // namespace velmor::bench
