/*
 * Runs an httplib server for the end-to-end tests on a thread of its own. GET requests return
 * pages stored by page() and log each request's host and path. POST /result/<name> parses the body
 * as JSON, stores it under the name and wakes waiters in result(). The pages, results and request
 * log share mutex_, and changed_ signals each new result. The constructor binds the port before
 * starting the listener, and the destructor stops the server and joins the thread.
 */
#include "tests/e2e/chat_server.hpp"

#include <httplib.h>
#include <sys/socket.h>

#include <stdexcept>

namespace velmor::testing {

ChatServer::ChatServer(int port) : server_(std::make_unique<httplib::Server>()), port_(port) {
  server_->Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
    std::lock_guard lock(mutex_);
    // The request is logged even when no page matches and a 404 follows.
    requests_.push_back(request.get_header_value("Host") + request.path);
    auto found = pages_.find(request.path);
    if (found == pages_.end()) {
      response.status = 404;
      return;
    }
    response.set_content(found->second, "text/html; charset=utf-8");
  });
  server_->Post(R"(/result/(.+))",
                [this](const httplib::Request& request, httplib::Response& response) {
                  {
                    std::lock_guard lock(mutex_);
                    results_[request.matches[1]] = JsonValue::parse(request.body, nullptr, false);
                  }
                  // Waiters are woken after the lock is released, so they can take it at once.
                  changed_.notify_all();
                  response.set_content("{}", "application/json");
                });
  // The fixed port is bound again while connections of the previous run
  // linger in TIME_WAIT.
  server_->set_socket_options([](socket_t socket) {
    int yes = 1;
    ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  // Bound before the program starts: its first requests wait in the backlog.
  if (!server_->bind_to_port("127.0.0.1", port_))
    throw std::runtime_error("the chat port is taken");
  thread_ = std::thread([this] { server_->listen_after_bind(); });
}

ChatServer::~ChatServer() {
  // stop() must come first, since listen_after_bind blocks the thread until the server stops.
  server_->stop();
  thread_.join();
}

void ChatServer::page(const std::string& path, std::string html) {
  std::lock_guard lock(mutex_);
  pages_[path] = std::move(html);
}

std::optional<JsonValue> ChatServer::result(const std::string& name,
                                            std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  // The predicate also covers a result that arrived before the call; after the limit passes
  // without one, the result is empty.
  if (!changed_.wait_for(lock, limit, [&] { return results_.count(name) != 0; }))
    return std::nullopt;
  return results_[name];
}

bool ChatServer::has_result(const std::string& name) {
  std::lock_guard lock(mutex_);
  return results_.count(name) != 0;
}

std::vector<std::string> ChatServer::requests() {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::string ChatServer::origin() const { return "http://127.0.0.1:" + std::to_string(port_); }

}  // namespace velmor::testing
