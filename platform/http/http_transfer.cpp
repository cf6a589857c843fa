#include "platform/http/http_transfer.hpp"

#include <strings.h>

#include <cctype>
#include <string_view>

#include "platform/http/url_redaction.hpp"

namespace velmor {

namespace {

std::string_view trim_http_space(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                           text.back() == '\n')) {
    text.remove_suffix(1);
  }
  return text;
}

// Curl follows every 3xx response that names a target, whatever its code.
bool is_followed_redirect(const HttpHead& head) {
  if (head.status < 300 || head.status > 399) return false;
  for (const auto& [name, value] : head.headers) {
    if (name.size() == 8 && strncasecmp(name.c_str(), "location", 8) == 0 && !value.empty())
      return true;
  }
  return false;
}

std::string effective_url(CURL* easy) {
  char* url = nullptr;
  curl().easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &url);
  return url ? url : "";
}

}  // namespace

HttpTransfer::HttpTransfer(std::string url, std::optional<std::chrono::milliseconds> read_timeout)
    : easy_(curl().easy_init()), url_(std::move(url)), read_timeout_(read_timeout) {}

HttpTransfer::~HttpTransfer() {
  if (easy_) curl().easy_cleanup(easy_);
  curl().slist_free_all(header_list_);
}

void HttpTransfer::arm_read_deadline() {
  if (read_timeout_) read_deadline_ = std::chrono::steady_clock::now() + *read_timeout_;
}

std::string HttpTransfer::redacted(std::string text) const {
  return redact_url_query(redact_url_query(std::move(text), url_), effective_url(easy_));
}

ErrorValue HttpTransfer::failure(CURLcode code, bool reading_body) const {
  std::string detail = error_buffer_[0] ? error_buffer_ : curl().easy_strerror(code);
  std::string current = effective_url(easy_);
  std::string address = url_without_query(current.empty() ? url_ : current);
  std::string text = (reading_body ? "error reading the response body for url ("
                                   : "error sending request for url (") +
                     address + "): " + detail;
  return ErrorValue(redacted(std::move(text)),
                    code == CURLE_OPERATION_TIMEDOUT ? ErrorKind::timed_out : ErrorKind::other);
}

void HttpTransfer::wait_head(Completion<Result<HttpHead>> waiter) {
  std::unique_lock lock(mutex_);
  if (!head_delivered_) {
    head_waiter_ = std::move(waiter);
    return;
  }
  std::optional<ErrorValue> error = error_;
  HttpHead head = head_;
  lock.unlock();
  if (error) {
    waiter.complete(*error);
  } else {
    waiter.complete(std::move(head));
  }
}

void HttpTransfer::take_chunk(Completion<BodyChunk> waiter) {
  std::unique_lock lock(mutex_);
  if (pending_.empty() && !finished_) {
    chunk_waiter_ = std::move(waiter);
    return;
  }
  bool resume = false;
  std::optional<BodyChunk> chunk;
  if (!pending_.empty()) {
    chunk.emplace(std::optional<std::string>(std::move(pending_)));
    pending_.clear();
    resume = std::exchange(paused_, false);
  } else if (error_) {
    chunk.emplace(*error_);
  } else {
    chunk.emplace(std::optional<std::string>());
  }
  lock.unlock();
  // Before the hand-over: once the task runs on, this transfer may be released.
  if (resume) resume_transfer(shared_from_this());
  waiter.complete(std::move(*chunk));
}

size_t HttpTransfer::on_header(const char* data, size_t size) {
  arm_read_deadline();
  std::string_view line(data, size);
  if (line.starts_with("HTTP/")) {
    head_ = HttpHead{};
    std::string_view rest =
        line.substr(line.find(' ') == std::string_view::npos ? line.size() : line.find(' ') + 1);
    int status = 0;
    std::size_t digits = 0;
    while (digits < rest.size() && digits < 3 &&
           std::isdigit(static_cast<unsigned char>(rest[digits]))) {
      status = status * 10 + (rest[digits] - '0');
      ++digits;
    }
    head_.status = status;
    head_.reason = std::string(trim_http_space(rest.substr(digits)));
    return size;
  }
  if (trim_http_space(line).empty()) {
    if (head_.status < 200 || is_followed_redirect(head_)) return size;
    std::unique_lock lock(mutex_);
    deliver_head(lock);
    return size;
  }
  if ((line.front() == ' ' || line.front() == '\t') && !head_.headers.empty()) {
    head_.headers.back().second += ' ';
    head_.headers.back().second += trim_http_space(line);
    return size;
  }
  std::size_t colon = line.find(':');
  if (colon != std::string_view::npos) {
    head_.headers.emplace_back(std::string(trim_http_space(line.substr(0, colon))),
                               std::string(trim_http_space(line.substr(colon + 1))));
  }
  return size;
}

void HttpTransfer::deliver_head(std::unique_lock<std::mutex>& lock) {
  if (head_delivered_) return;
  head_delivered_ = true;
  head_.url = url_without_query(effective_url(easy_));
  auto waiter = std::move(head_waiter_);
  lock.unlock();
  if (waiter) waiter.complete(head_);
  lock.lock();
}

size_t HttpTransfer::on_body(const char* data, size_t size) {
  std::unique_lock lock(mutex_);
  // Curl passes on no body of a redirect it follows: this is the final response.
  deliver_head(lock);
  if (pending_.size() >= max_pending) {
    paused_ = true;
    read_deadline_.reset();
    return CURL_WRITEFUNC_PAUSE;
  }
  if (pending_.empty())
    pending_.reserve(max_pending + size);  // one buffer per chunk, never regrown
  pending_.append(data, size);
  arm_read_deadline();
  if (!chunk_waiter_) return size;
  auto waiter = std::move(chunk_waiter_);
  std::optional<std::string> chunk(std::move(pending_));
  pending_.clear();
  lock.unlock();
  waiter.complete(std::move(chunk));
  return size;
}

void HttpTransfer::on_request_start() { arm_read_deadline(); }

void HttpTransfer::on_unpaused() { arm_read_deadline(); }

void HttpTransfer::on_done(CURLcode code) {
  std::unique_lock lock(mutex_);
  std::optional<ErrorValue> error;
  if (code != CURLE_OK) error = failure(code, head_delivered_);
  finish(std::move(error), lock);
}

void HttpTransfer::on_read_timeout() {
  std::unique_lock lock(mutex_);
  std::string text = (head_delivered_ ? "error reading the response body for url ("
                                      : "error sending request for url (") +
                     url_without_query(effective_url(easy_)) + "): no data received for " +
                     std::to_string(read_timeout_ ? read_timeout_->count() : 0) + " ms";
  finish(ErrorValue(redacted(std::move(text)), ErrorKind::timed_out), lock);
}

void HttpTransfer::finish(std::optional<ErrorValue> error, std::unique_lock<std::mutex>& lock) {
  finished_ = true;
  read_deadline_.reset();
  error_ = std::move(error);

  Completion<Result<HttpHead>> head_waiter;
  std::optional<Result<HttpHead>> head;
  if (!head_delivered_) {
    head_delivered_ = true;
    if (!error_) {
      long status = 0;
      curl().easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
      head_.status = static_cast<int>(status);
      head_.url = url_without_query(effective_url(easy_));
    }
    head_waiter = std::move(head_waiter_);
    head.emplace(error_ ? Result<HttpHead>(*error_) : Result<HttpHead>(head_));
  }

  Completion<BodyChunk> chunk_waiter;
  std::optional<BodyChunk> chunk;
  if (chunk_waiter_) {
    chunk_waiter = std::move(chunk_waiter_);
    if (!pending_.empty()) {
      chunk.emplace(std::optional<std::string>(std::move(pending_)));
      pending_.clear();
    } else if (error_) {
      chunk.emplace(*error_);
    } else {
      chunk.emplace(std::optional<std::string>());
    }
  }
  lock.unlock();
  if (head_waiter) head_waiter.complete(std::move(*head));
  if (chunk_waiter) chunk_waiter.complete(std::move(*chunk));
}

}  // namespace velmor
