#pragma once

// The chat origin of the end-to-end tests: an HTTP server on 127.0.0.1 at the
// fixed port that the test build of the program opens. Pages are set per
// test; scenario scripts report back with POST /result/<name> (body JSON).

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/json.hpp"

namespace httplib {
class Server;
}

namespace velmor::testing {

class ChatServer {
 public:
  explicit ChatServer(int port);
  ~ChatServer();

  // Serves `html` at `path` (any host name that reaches the server).
  void page(const std::string& path, std::string html);
  // Waits for the result `name`.
  std::optional<JsonValue> result(const std::string& name, std::chrono::milliseconds limit);
  bool has_result(const std::string& name);
  // The paths requested so far, in order.
  std::vector<std::string> requests();
  std::string origin() const;

 private:
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::string, std::string> pages_;
  std::map<std::string, JsonValue> results_;
  std::vector<std::string> requests_;
};

}  // namespace velmor::testing
