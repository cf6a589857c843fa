/*
 * Test support for the window benchmarks. PageServer runs an HTTP listener on its own thread;
 * pages report back by POSTing to /report/<name>, and the benchmark thread blocks in take until
 * that report arrives, with a mutex and condition variable guarding the shared report map.
 * BenchProcess forks and execs a program with HOME and XDG folders in a fresh temporary folder. On
 * destruction it finds the program's descendants through /proc and ends them all; the same walk
 * sums their proportional set size.
 */
#include "bench/startup/bench_support.hpp"

#include <httplib.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace velmor::bench {

namespace fs = std::filesystem;

PageServer::PageServer(int port, std::map<std::string, std::string> pages)
    : server_(std::make_unique<httplib::Server>()), port_(port), pages_(std::move(pages)) {
  // Lookup uses the request path alone and must match a key exactly; any other path answers 404
  // with an empty body.
  server_->Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
    auto found = pages_.find(request.path);
    if (found == pages_.end()) {
      response.status = 404;
      return;
    }
    response.set_content(found->second, "text/html; charset=utf-8");
  });
  // A report arriving while an older one of the same name is still untaken replaces it.
  server_->Post(R"(/report/(.+))",
                [this](const httplib::Request& request, httplib::Response& response) {
                  {
                    // Handlers run on the listener's threads while take runs on the caller's, so
                    // both touch reports_ only under this mutex.
                    std::lock_guard lock(mutex_);
                    reports_[request.matches[1]] = {request.body, Clock::now()};
                  }
                  changed_.notify_all();
                  response.set_content("{}", "application/json");
                });
  // The fixed port is bound again while connections of the previous run
  // linger in TIME_WAIT.
  server_->set_socket_options([](socket_t socket) {
    int yes = 1;
    ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  // Binding here, before the listener thread starts, makes a taken port throw from the
  // constructor, and the port is open before any program is started.
  if (!server_->bind_to_port("127.0.0.1", port_))
    throw std::runtime_error("the page port is taken");
  thread_ = std::thread([this] { server_->listen_after_bind(); });
}

PageServer::~PageServer() {
  // stop makes listen_after_bind return, without which the join below would never finish.
  server_->stop();
  thread_.join();
}

std::optional<std::pair<std::string, Clock::time_point>> PageServer::take(
    const std::string& name, std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  // The predicate also covers a report that arrived before take was called, and spurious wake-ups;
  // when the limit passes without it, the result is empty.
  if (!changed_.wait_for(lock, limit, [&] { return reports_.count(name) != 0; }))
    return std::nullopt;
  // Copied, then erased, so a later take of the same name waits for a new report.
  auto report = reports_[name];
  reports_.erase(name);
  return report;
}

std::string PageServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

namespace {

// The command name in /proc/<pid>/stat may hold spaces or parentheses, so fields are read after
// the last ')': in "1234 (Web Content) S 1200 …" the state is S and the parent 1200. A process
// that ends mid-scan reads as empty and is skipped.
std::vector<pid_t> children_of(pid_t parent) {
  std::vector<pid_t> children;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::string name = entry.path().filename();
    if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit)) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    auto close = text.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(text.substr(close + 2));
    char state = 0;
    pid_t ppid = 0;
    rest >> state >> ppid;
    if (ppid == parent) children.push_back(std::stoi(name));
  }
  return children;
}

std::vector<pid_t> tree_of(pid_t root) {
  std::vector<pid_t> tree{root};
  // Indexing rather than iterators, because push_back grows the vector while it is walked; the
  // result is breadth-first and holds only processes alive at the walk.
  for (std::size_t i = 0; i < tree.size(); ++i) {
    for (pid_t child : children_of(tree[i])) tree.push_back(child);
  }
  return tree;
}

long pss_kib(pid_t pid) {
  std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string key;
  long value = 0;
  while (rollup >> key) {
    if (key == "Pss:") {
      rollup >> value;
      return value;
    }
    // Skips the rest of each non-matching line; an unreadable file ends the loop and gives 0.
    rollup.ignore(1 << 20, '\n');
  }
  return 0;
}

}  // namespace

BenchProcess::BenchProcess(std::vector<std::string> argv) {
  char pattern[] = "/tmp/velmor-bench-XXXXXX";
  home_ = ::mkdtemp(pattern);
  // Taken before fork, so measured times include fork and exec.
  started_ = Clock::now();
  pid_ = ::fork();
  // Child branch: the environment changes only here, and execv does not search PATH, so argv's
  // first element must be a path.
  if (pid_ == 0) {
    ::setenv("HOME", home_.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home_ / "data").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (home_ / "cache").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home_ / "config").c_str(), 1);
    std::vector<char*> args;
    for (auto& arg : argv) args.push_back(arg.data());
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
}

BenchProcess::~BenchProcess() {
  // The tree is collected before any signal, since descendants are reparented once the top process
  // exits and could no longer be found from it.
  std::vector<pid_t> tree = tree_of(pid_);
  for (pid_t pid : tree) ::kill(pid, SIGTERM);
  ::waitpid(pid_, nullptr, 0);
  // Whatever the SIGTERM left running in the snapshot is killed outright.
  for (pid_t pid : tree) ::kill(pid, SIGKILL);
  std::error_code ignored;
  fs::remove_all(home_, ignored);
}

long BenchProcess::tree_pss_kib() const {
  long total = 0;
  for (pid_t pid : tree_of(pid_)) total += pss_kib(pid);
  return total;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  std::size_t n = values.size();
  if (n == 0) return 0;
  // Takes its own copy to sort; an empty list gives 0, and an even count averages the middle two,
  // so {1, 2, 3, 4} gives 2.5.
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace velmor::bench
