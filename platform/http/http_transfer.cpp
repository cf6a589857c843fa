/*
 * Holds one transfer's state, shared between the curl engine thread and the task side. The engine
 * thread runs the header, body, done and time-out callbacks; the task side calls wait_head and
 * take_chunk. Header lines build head_ until the blank line of a final head, meaning neither 1xx
 * nor a followed redirect. The head is handed over at that point, at the first body bytes, or in
 * finish when the transfer ends first. Body bytes collect in pending_ and go to a waiting task at
 * once; past max_pending the transfer pauses until take_chunk drains the buffer and asks the
 * engine to resume. Waiters are always completed outside mutex_.
 */
#include "platform/http/http_transfer.hpp"

#include <strings.h>

#include <cctype>
#include <string_view>

#include "platform/http/connection_activity.hpp"
#include "platform/http/url_redaction.hpp"

namespace velmor {

namespace {

// Curl passes header lines with their CRLF, which the trailing trim removes along with spaces and
// tabs.
std::string_view trim_http_space(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                           text.back() == '\n')) {
    text.remove_suffix(1);
  }
  return text;
}

// The reason phrase of a status line: what follows the version and the code.
std::string_view reason_phrase(std::string_view line) {
  // Skips the version up to the first blank, then blanks, then the digits. For example, "HTTP/1.1
  // 404 Not Found\r\n" gives "Not Found", and a line with no blank gives an empty phrase.
  std::string_view rest = line.substr(std::min(line.find_first_of(" \t"), line.size()));
  while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
  while (!rest.empty() && std::isdigit(static_cast<unsigned char>(rest.front())))
    rest.remove_prefix(1);
  return trim_http_space(rest);
}

// What makes the Content-Length values of a head (lists included) unusable:
// values that differ, or a common value that is no decimal number of the
// range curl reads; the body's length is then unknown.
std::optional<std::string> content_length_problem(const HttpHead& head) {
  std::optional<std::string_view> length;
  for (const auto& [name, value] : head.headers) {
    if (name.size() != 14 || strncasecmp(name.c_str(), "content-length", 14) != 0) continue;
    std::string_view rest = value;
    for (;;) {
      // Splits each value on commas. All-digit items lose their leading zeros but keep one digit,
      // so "007" becomes "7" and "000" becomes "0", and "7, 007" therefore agree.
      std::size_t comma = rest.find(',');
      std::string_view item = trim_http_space(rest.substr(0, comma));
      if (!item.empty() && item.find_first_not_of("0123456789") == std::string_view::npos)
        item.remove_prefix(std::min(item.find_first_not_of('0'), item.size() - 1));
      // Any item that differs from an earlier one, across all Content-Length headers, is a
      // conflict. For example, "5," yields "5" and then "", which conflict.
      if (length && *length != item) return "the response has conflicting Content-Length headers";
      length = item;
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
  }
  // The largest signed 64-bit value. Two 19-digit strings compare as text the same way they
  // compare as numbers.
  constexpr std::string_view largest = "9223372036854775807";
  if (length &&
      (length->empty() || length->find_first_not_of("0123456789") != std::string_view::npos ||
       length->size() > largest.size() ||
       (length->size() == largest.size() && *length > largest))) {
    return "the response has an invalid Content-Length header";
  }
  return std::nullopt;
}

// What makes a final response head unusable; nullopt when nothing does.
std::optional<std::string> head_problem(const HttpHead& head) {
  // Curl reports code 0 when it read no status line.
  if (head.status < 100) return "the response has no valid status line";
  return content_length_problem(head);
}

// Curl follows every 3xx response that names a target, whatever its code.
bool is_followed_redirect(const HttpHead& head) {
  // Curl follows only 3xx responses that carry a non-empty Location header. The name check is an
  // exact length of 8 followed by a case-insensitive compare.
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
  // Empty when curl has no effective URL yet.
  return url ? url : "";
}

}  // namespace

// easy_init may return null, and make_transfer checks easy() for that case.
HttpTransfer::HttpTransfer(std::string url, std::optional<std::chrono::milliseconds> read_timeout)
    : easy_(curl().easy_init()), url_(std::move(url)), read_timeout_(read_timeout) {}

HttpTransfer::~HttpTransfer() {
  if (easy_) curl().easy_cleanup(easy_);
  curl().slist_free_all(header_list_);
}

int HttpTransfer::response_code() const {
  long status = 0;
  curl().easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
  return static_cast<int>(status);
}

void HttpTransfer::arm_read_deadline() {
  // Without a read time-out the deadline stays unset, so the engine never expires this transfer.
  if (read_timeout_) read_deadline_ = std::chrono::steady_clock::now() + *read_timeout_;
}

std::string HttpTransfer::redacted(std::string text) const {
  // Removes secrets of both the requested address and the current one, which differ after
  // redirects.
  return redact_url_secrets(redact_url_secrets(std::move(text), url_), effective_url(easy_));
}

ErrorValue HttpTransfer::failure(std::string detail, bool reading_body, ErrorKind kind) const {
  std::string current = effective_url(easy_);
  std::string address = url_without_secrets(current.empty() ? url_ : current);
  std::string text = (reading_body ? "error reading the response body for url ("
                                   : "error sending request for url (") +
                     address + "): " + detail;
  return ErrorValue(redacted(std::move(text)), kind);
}

ErrorValue HttpTransfer::failure(CURLcode code, bool reading_body) const {
  // A callback that returned 0 makes curl report a write error. rejection_ carries the actual
  // reason instead.
  if (rejection_) return failure(*rejection_, reading_body, ErrorKind::other);
  return failure(error_buffer_[0] ? error_buffer_ : curl().easy_strerror(code), reading_body,
                 code == CURLE_OPERATION_TIMEDOUT ? ErrorKind::timed_out : ErrorKind::other);
}

void HttpTransfer::wait_head(Completion<Result<HttpHead>> waiter) {
  std::unique_lock lock(mutex_);
  // Before the hand-over the waiter is stored, and deliver_head or finish completes it. One slot
  // exists, so a second call before then replaces the first waiter.
  if (!head_delivered_) {
    head_waiter_ = std::move(waiter);
    return;
  }
  // Copied under the lock and completed after unlocking, so the waiter's code never runs with
  // mutex_ held.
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
  // The whole buffer goes out as one chunk. Draining it is what lets a paused transfer go on, and
  // exchange makes the resume happen only once.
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
  // Set on this thread alone: no lock to read it here. Lines after the final
  // head are trailer lines, which are not kept.
  if (head_delivered_) {
    // For example, with max_trailer_size of 300 KiB, the line that pushes the total past 307200
    // bytes returns 0. Curl then fails the transfer, and failure() reports rejection_.
    trailer_size_ += size;
    if (trailer_size_ <= max_trailer_size) return size;
    rejection_ = "the response's trailer section is larger than " +
                 std::to_string(max_trailer_size / 1024) + " KiB";
    return 0;
  }
  std::string_view line(data, size);
  // Every status line, including those of 1xx and followed-redirect responses, starts a new head,
  // so only the final response's headers remain.
  if (line.starts_with("HTTP/")) {
    head_ = HttpHead{};
    head_.reason = std::string(reason_phrase(line));
    return size;
  }
  if (trim_http_space(line).empty()) {
    head_.status = response_code();  // as curl read the status line
    // Interim and followed-redirect heads end here without being delivered.
    if ((head_.status >= 100 && head_.status < 200) || is_followed_redirect(head_)) return size;
    std::unique_lock lock(mutex_);
    // An unusable head returns 0, which aborts the transfer with rejection_ set.
    return deliver_head(lock) ? size : 0;
  }
  // A line starting with a blank continues the previous header's value, joined with one space.
  if ((line.front() == ' ' || line.front() == '\t') && !head_.headers.empty()) {
    head_.headers.back().second += ' ';
    head_.headers.back().second += trim_http_space(line);
    return size;
  }
  std::size_t colon = line.find(':');
  // Lines without a colon are dropped.
  if (colon != std::string_view::npos) {
    head_.headers.emplace_back(std::string(trim_http_space(line.substr(0, colon))),
                               std::string(trim_http_space(line.substr(colon + 1))));
  }
  return size;
}

bool HttpTransfer::deliver_head(std::unique_lock<std::mutex>& lock) {
  // Idempotent, so on_body can call it for every chunk.
  if (head_delivered_) return true;
  if ((rejection_ = head_problem(head_))) return false;
  head_delivered_ = true;
  head_.url = url_without_secrets(effective_url(easy_));
  auto waiter = std::move(head_waiter_);
  // The waiter is completed with the lock released, and the lock is taken again because callers
  // expect to hold it on return.
  lock.unlock();
  if (waiter) waiter.complete(head_);
  lock.lock();
  return true;
}

size_t HttpTransfer::on_body(const char* data, size_t size) {
  std::unique_lock lock(mutex_);
  // Curl passes on no body of a redirect it follows: this is the final response.
  if (!deliver_head(lock)) return 0;
  // Once pending_ holds max_pending bytes, curl is paused and will deliver the same data again
  // after CURLPAUSE_CONT. No read is awaited while paused, so the deadline is cleared.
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
  // The moved-from string is cleared so that pending_ is certainly empty for the next append.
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
  // Errors count as body errors once the head has been handed over.
  if (code != CURLE_OK) error = failure(code, head_delivered_);
  finish(std::move(error), lock);
}

bool HttpTransfer::read_timed_out(std::chrono::steady_clock::time_point now) {
  if (!read_deadline_ || *read_deadline_ > now) return false;
  // Bytes may have arrived that curl keeps until they complete a line or a record.
  if (auto idle = time_since_last_data(easy_)) {
    // For example, with a 30 s time-out and a connection idle for 10 s, the deadline moves to now
    // + 20 s.
    auto deadline = now - *idle + *read_timeout_;
    if (deadline > now) {
      read_deadline_ = deadline;
      return false;
    }
  }
  return true;
}

void HttpTransfer::on_read_timeout() {
  std::unique_lock lock(mutex_);
  std::string detail =
      "no data received for " + std::to_string(read_timeout_ ? read_timeout_->count() : 0) + " ms";
  finish(failure(std::move(detail), head_delivered_, ErrorKind::timed_out), lock);
}

void HttpTransfer::finish(std::optional<ErrorValue> error, std::unique_lock<std::mutex>& lock) {
  finished_ = true;
  read_deadline_.reset();
  error_ = std::move(error);

  Completion<Result<HttpHead>> head_waiter;
  std::optional<Result<HttpHead>> head;
  // No head was handed over, for example because the transfer failed first. It is completed here,
  // with the status read from curl and checked by head_problem when no error occurred.
  if (!head_delivered_) {
    head_delivered_ = true;
    if (!error_) {
      head_.status = response_code();
      head_.url = url_without_secrets(effective_url(easy_));
      if (auto problem = head_problem(head_)) error_ = failure(*problem, false, ErrorKind::other);
    }
    head_waiter = std::move(head_waiter_);
    head.emplace(error_ ? Result<HttpHead>(*error_) : Result<HttpHead>(head_));
  }

  Completion<BodyChunk> chunk_waiter;
  std::optional<BodyChunk> chunk;
  // Only a task already waiting is woken. A later take_chunk finds finished_ and error_ and gets
  // the same answer.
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
