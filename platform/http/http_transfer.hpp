#pragma once

// One HTTP transfer driven by the process-wide curl engine thread, and the
// hand-over of its response head and body chunks to the waiting task.

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/error.hpp"
#include "platform/http/curl_library.hpp"
#include "platform/runtime/completion.hpp"

namespace velmor {

struct HttpHead {
  int status = 0;
  std::string reason;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string url;  // the final address, after redirects
};

using BodyChunk = Result<std::optional<std::string>>;

class HttpTransfer : public std::enable_shared_from_this<HttpTransfer> {
 public:
  // Body bytes kept waiting for the task before the transfer is paused.
  static constexpr std::size_t max_pending = 1 << 20;
  // Largest trailer section; curl bounds a response head the same way.
  static constexpr std::size_t max_trailer_size = 300 * 1024;

  HttpTransfer(std::string url, std::optional<std::chrono::milliseconds> read_timeout);
  ~HttpTransfer();
  HttpTransfer(const HttpTransfer&) = delete;
  HttpTransfer& operator=(const HttpTransfer&) = delete;

  CURL* easy() const { return easy_; }
  const std::string& url() const { return url_; }
  curl_slist*& header_list() { return header_list_; }
  char* error_buffer() { return error_buffer_; }

  // Task side.
  void wait_head(Completion<Result<HttpHead>> waiter);
  void take_chunk(Completion<BodyChunk> waiter);

  // Engine side.
  size_t on_header(const char* data, size_t size);
  size_t on_body(const char* data, size_t size);
  void on_request_start();
  void on_done(CURLcode code);
  void on_unpaused();
  void on_read_timeout();
  // When the read time-out runs out; nullopt while no read is awaited.
  std::optional<std::chrono::steady_clock::time_point> read_deadline() const {
    return read_deadline_;
  }
  // Whether the read time-out ran out at `now`: no byte arrived for that long.
  // Moves the deadline when the connection received bytes that no callback saw.
  bool read_timed_out(std::chrono::steady_clock::time_point now);

 private:
  ErrorValue failure(std::string detail, bool reading_body, ErrorKind kind) const;
  ErrorValue failure(CURLcode code, bool reading_body) const;
  int response_code() const;
  // Hands the final head to its waiter once; called with the lock held. False
  // when the head is unusable: the callback then ends the transfer.
  bool deliver_head(std::unique_lock<std::mutex>& lock);
  void finish(std::optional<ErrorValue> error, std::unique_lock<std::mutex>& lock);
  void arm_read_deadline();
  std::string redacted(std::string text) const;

  CURL* easy_;
  std::string url_;
  curl_slist* header_list_ = nullptr;
  char error_buffer_[CURL_ERROR_SIZE] = {};
  std::optional<std::chrono::milliseconds> read_timeout_;

  // Engine thread only.
  HttpHead head_;
  std::optional<std::chrono::steady_clock::time_point> read_deadline_;
  std::optional<std::string> rejection_;  // why an unusable response ended the transfer
  std::size_t trailer_size_ = 0;

  std::mutex mutex_;
  bool head_delivered_ = false;
  bool finished_ = false;
  bool paused_ = false;
  std::optional<ErrorValue> error_;
  std::string pending_;
  Completion<Result<HttpHead>> head_waiter_;
  Completion<BodyChunk> chunk_waiter_;
};

// Starts `transfer` on the engine thread.
void start_transfer(std::shared_ptr<HttpTransfer> transfer);
// Ends a transfer that nobody reads any more.
void cancel_transfer(const std::shared_ptr<HttpTransfer>& transfer);
// Resumes a paused transfer.
void resume_transfer(const std::shared_ptr<HttpTransfer>& transfer);

}  // namespace velmor
