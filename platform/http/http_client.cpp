/*
 * Builds a configured curl transfer from the client settings, starts it on the engine, and wraps
 * the delivered head in an HttpResponse. The body is then pulled chunk by chunk through
 * next_body_chunk. http_get runs make_transfer, then awaits response_head, which registers the
 * head waiter and then hands the transfer to the engine. HttpResponse::Impl owns the shared
 * transfer and the head, and destroying it asks the engine to cancel the transfer. Content codings
 * are undone lazily: the decoder is chosen from the head's Content-Encoding headers only when the
 * first body bytes arrive.
 */
#include "platform/http/http_client.hpp"

#include <strings.h>
#include <sys/stat.h>

#include <asio/async_result.hpp>
#include <asio/use_awaitable.hpp>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/http/connection_activity.hpp"
#include "platform/http/content_decoding.hpp"
#include "platform/http/http_transfer.hpp"
#include "platform/http/url_redaction.hpp"

namespace velmor {

struct HttpResponse::Impl {
  Impl(std::shared_ptr<HttpTransfer> t, HttpHead h) : transfer(std::move(t)), head(std::move(h)) {}
  // Only asks the engine to end the transfer. The engine's queue and active map hold their own
  // shared_ptr, so the transfer outlives this Impl until the engine drops it.
  ~Impl() { cancel_transfer(transfer); }

  std::shared_ptr<HttpTransfer> transfer;
  HttpHead head;
  // Made at the first body bytes: nullptr when no coding is to be undone.
  std::optional<Result<std::unique_ptr<ContentDecoder>>> decoding;
};

HttpResponse::HttpResponse(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
HttpResponse::~HttpResponse() = default;
HttpResponse::HttpResponse(HttpResponse&&) noexcept = default;
HttpResponse& HttpResponse::operator=(HttpResponse&&) noexcept = default;

int HttpResponse::status() const { return impl_->head.status; }

namespace {

// Standard phrase for common codes only. Any other code gives an empty view, so reason() and
// check_http_status fall back to the server's phrase or leave the phrase out.
std::string_view canonical_reason(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 201:
      return "Created";
    case 204:
      return "No Content";
    case 206:
      return "Partial Content";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 303:
      return "See Other";
    case 304:
      return "Not Modified";
    case 307:
      return "Temporary Redirect";
    case 308:
      return "Permanent Redirect";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 408:
      return "Request Timeout";
    case 410:
      return "Gone";
    case 413:
      return "Payload Too Large";
    case 416:
      return "Range Not Satisfiable";
    case 429:
      return "Too Many Requests";
    case 500:
      return "Internal Server Error";
    case 501:
      return "Not Implemented";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    case 504:
      return "Gateway Timeout";
    default:
      return {};
  }
}

std::optional<std::string> read_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return std::move(text).str();
}

// The system's trusted certificates plus those of the file SSL_CERT_FILE
// names, when it names one.
std::optional<std::string> combined_ca_bundle(CURL* easy) {
  // Returns nullopt, which leaves curl's default CA setting in place, when SSL_CERT_FILE is unset,
  // empty, not a regular file or unreadable.
  const char* extra = std::getenv("SSL_CERT_FILE");
  struct stat info {};
  if (!extra || !*extra || ::stat(extra, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  std::optional<std::string> added = read_file(extra);
  if (!added) return std::nullopt;
  std::string bundle;
  char* system_bundle = nullptr;
  // CURLINFO_CAINFO gives curl's default CA path. When that path is null or unreadable, the bundle
  // holds a newline and then only the added file.
  curl().easy_getinfo(easy, CURLINFO_CAINFO, &system_bundle);
  if (system_bundle) {
    if (auto system = read_file(system_bundle)) bundle = std::move(*system);
  }
  // Keeps the system file's last line from running into the first added certificate when that file
  // lacks a final newline.
  bundle += '\n';
  bundle += *added;
  return bundle;
}

// Curl's C callbacks. The user pointer is the HttpTransfer set as HEADERDATA, WRITEDATA or
// PREREQDATA, and size * count is the byte count.
size_t on_header(char* data, size_t size, size_t count, void* transfer) {
  return static_cast<HttpTransfer*>(transfer)->on_header(data, size * count);
}

size_t on_body(char* data, size_t size, size_t count, void* transfer) {
  return static_cast<HttpTransfer*>(transfer)->on_body(data, size * count);
}

// Runs before each request is sent, and each redirect hop sends one. Re-arming the read deadline
// there keeps connection set-up time out of the read time-out.
int on_request_start(void* transfer, char*, char*, int, int) {
  static_cast<HttpTransfer*>(transfer)->on_request_start();
  return CURL_PREREQFUNC_OK;
}

// Returns a configured transfer that is not yet started. It fails when libcurl cannot be loaded or
// the easy handle was not created.
Result<std::shared_ptr<HttpTransfer>> make_transfer(const HttpClientSettings& settings,
                                                    std::string url) {
  if (Status loaded = load_curl(); !loaded) return loaded.error();
  auto transfer = std::make_shared<HttpTransfer>(std::move(url), settings.read_timeout);
  CURL* easy = transfer->easy();
  if (!easy) return ErrorValue("cannot create an HTTP transfer");

  curl().easy_setopt(easy, CURLOPT_URL, transfer->url().c_str());
  // Curl must not use signals in a multithreaded process, and the engine drives every transfer
  // from its own thread.
  curl().easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl().easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl().easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl().easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl().easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
  curl().easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl().easy_setopt(easy, CURLOPT_BUFFERSIZE, 512L * 1024);
  // On failure curl writes its detail here, and HttpTransfer::failure prefers that text over
  // curl_easy_strerror.
  curl().easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->error_buffer());
  if (settings.connect_timeout) {
    curl().easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                       static_cast<long>(settings.connect_timeout->count()));
  }
  if (settings.total_timeout) {
    curl().easy_setopt(easy, CURLOPT_TIMEOUT_MS,
                       static_cast<long>(settings.total_timeout->count()));
  }
  if (!settings.user_agent.empty())
    curl().easy_setopt(easy, CURLOPT_USERAGENT, settings.user_agent.c_str());
  // Bodies arrive as sent: next_body_chunk undoes their content codings. The
  // request asks for none unless the settings' headers do.
  curl().easy_setopt(easy, CURLOPT_HTTP_CONTENT_DECODING, 0L);
  // Each header becomes a "name: value" line. slist_append returns the list's new head, which the
  // transfer's destructor frees.
  for (const auto& [name, value] : settings.headers) {
    transfer->header_list() =
        curl().slist_append(transfer->header_list(), (name + ": " + value).c_str());
  }
  if (transfer->header_list())
    curl().easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->header_list());
  if (auto bundle = combined_ca_bundle(easy)) {
    // CURL_BLOB_COPY makes curl copy the bytes, so the local bundle may be destroyed when this
    // block ends.
    curl_blob blob{bundle->data(), bundle->size(), CURL_BLOB_COPY};
    curl().easy_setopt(easy, CURLOPT_CAINFO_BLOB, &blob);
  }

  // The raw transfer pointer stays valid because the engine holds a shared_ptr while the handle is
  // in its multi handle.
  curl().easy_setopt(easy, CURLOPT_HEADERFUNCTION, on_header);
  curl().easy_setopt(easy, CURLOPT_HEADERDATA, transfer.get());
  curl().easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_body);
  curl().easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
  curl().easy_setopt(easy, CURLOPT_PREREQFUNCTION, on_request_start);
  curl().easy_setopt(easy, CURLOPT_PREREQDATA, transfer.get());
  track_connection_sockets(easy);
  return transfer;
}

// Suspends the task until the head is handed over or the transfer ends with an error. The
// completion resumes it on its own executor.
Task<Result<HttpHead>> response_head(std::shared_ptr<HttpTransfer> transfer) {
  return asio::async_initiate<const asio::use_awaitable_t<>&, void(Result<HttpHead>)>(
      [transfer](auto handler) {
        transfer->wait_head(Completion<Result<HttpHead>>(std::move(handler)));
        start_transfer(transfer);
      },
      asio::use_awaitable);
}

}  // namespace

std::string_view HttpResponse::reason() const {
  // Returns the server's own phrase when it sent one, otherwise the standard one. For example, 299
  // with no phrase gives an empty view.
  if (!impl_->head.reason.empty()) return impl_->head.reason;
  return canonical_reason(impl_->head.status);
}

std::optional<std::string_view> HttpResponse::header(std::string_view name) const {
  for (const auto& [key, value] : impl_->head.headers) {
    // Compares lengths first, then case-insensitively, so "Content-Type" matches "content-type"
    // but not "content-types".
    if (key.size() == name.size() && strncasecmp(key.data(), name.data(), name.size()) == 0)
      return value;
  }
  return std::nullopt;
}

std::string_view HttpResponse::url() const { return impl_->head.url; }

Result<HttpClient> http_client_new(HttpClientSettings settings) {
  return HttpClient(std::move(settings));
}

Task<Result<HttpResponse>> http_get(const HttpClient& client, const ParsedUrl& url) {
  auto transfer = make_transfer(client.settings(), std::string(url_text(url)));
  if (!transfer) co_return transfer.error();
  auto head = co_await response_head(*transfer);
  if (!head) co_return head.error();
  co_return HttpResponse(
      std::make_unique<HttpResponse::Impl>(std::move(*transfer), std::move(*head)));
}

// Prefers the canonical phrase over the server's. For example, 404 on a page gives "HTTP status
// client error (404 Not Found) for url (…)", while 499 with no phrase gives "(499)".
Status check_http_status(const HttpResponse& response) {
  int status = response.status();
  if (status < 400 || status > 599) return {};
  std::string_view reason = canonical_reason(status);
  if (reason.empty()) reason = response.reason();
  std::string text = std::string("HTTP status ") +
                     (status < 500 ? "client error (" : "server error (") + std::to_string(status) +
                     (reason.empty() ? "" : " ") + std::string(reason) + ") for url (" +
                     std::string(response.url()) + ")";
  return ErrorValue(std::move(text));
}

std::optional<std::string_view> response_header(const HttpResponse& response,
                                                std::string_view name) {
  return response.header(name);
}

namespace {

Task<BodyChunk> transfer_chunk(std::shared_ptr<HttpTransfer> transfer) {
  return asio::async_initiate<const asio::use_awaitable_t<>&, void(BodyChunk)>(
      [transfer](auto handler) { transfer->take_chunk(Completion<BodyChunk>(std::move(handler))); },
      asio::use_awaitable);
}

// Strips secrets of the requested URL from the decoder's error text too, since it is appended
// verbatim.
ErrorValue body_failure(const HttpResponse::Impl& impl, const ErrorValue& error) {
  return ErrorValue(redact_url_secrets(
      "error reading the response body for url (" + impl.head.url + "): " + error.message(),
      impl.transfer->url()));
}

Result<std::unique_ptr<ContentDecoder>> decoder_for(const HttpHead& head) {
  std::vector<std::string_view> codings;
  // Collects every Content-Encoding header in arrival order, repeats included, and for_codings
  // decides from the whole list.
  for (const auto& [name, value] : head.headers) {
    if (name.size() == 16 && strncasecmp(name.c_str(), "content-encoding", 16) == 0)
      codings.push_back(value);
  }
  return ContentDecoder::for_codings(codings);
}

}  // namespace

Task<Result<std::optional<std::string>>> next_body_chunk(HttpResponse& response) {
  HttpResponse::Impl& impl = *response.impl_;
  // Each pass first drains decoded output. Only when the decoder has none and its input is not
  // ended does the loop await another raw chunk and feed it in.
  for (;;) {
    ContentDecoder* decoder = nullptr;
    if (impl.decoding) {
      // A failed decoder choice stays stored, so this call and every later one report the same
      // error.
      if (!*impl.decoding) co_return body_failure(impl, impl.decoding->error());
      decoder = impl.decoding->value().get();
    }
    if (decoder) {
      auto decoded = decoder->take(HttpTransfer::max_pending);
      if (!decoded) co_return body_failure(impl, decoded.error());
      if (!decoded->empty()) co_return std::optional<std::string>(std::move(*decoded));
      // Empty output after end_input means the decoded stream is complete.
      if (decoder->input_ended()) co_return std::optional<std::string>();
    }
    BodyChunk chunk = co_await transfer_chunk(impl.transfer);
    // A transport error is passed through unchanged.
    if (!chunk) co_return chunk;
    if (!impl.decoding) {
      // The body ended before any bytes, so no decoder is made and the end is reported as is.
      if (!*chunk) co_return chunk;  // no body bytes: nothing to decode
      impl.decoding.emplace(decoder_for(impl.head));
      // Loops back so the top of the loop reports the failure through body_failure.
      if (!*impl.decoding) continue;
      decoder = impl.decoding->value().get();
    }
    // No coding is to be undone, so the raw chunk goes out as received.
    if (!decoder) co_return chunk;
    if (*chunk) {
      decoder->add_input(**chunk);
    } else {
      // Ending the input makes the next take either yield the remaining output or report a
      // truncated stream.
      decoder->end_input();
    }
  }
}

}  // namespace velmor
