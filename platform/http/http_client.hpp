#pragma once

// HTTP client on libcurl: time-outs, status check, response headers and the
// body as a stream of chunks. System proxy settings and trusted certificates;
// SSL_CERT_FILE adds its certificates. Redirects: at most 10, http/https only.
// Bodies arrive decoded for the content codings gzip, deflate, br and zstd,
// though no request asks for one; a body that ends before its compressed
// stream does, or goes on after it, fails.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/error.hpp"
#include "platform/runtime/task.hpp"
#include "platform/url/url.hpp"

namespace velmor {

struct HttpClientSettings {
  std::optional<std::chrono::milliseconds> connect_timeout;
  std::optional<std::chrono::milliseconds> read_timeout;   // longest wait for the next data
  std::optional<std::chrono::milliseconds> total_timeout;  // connection to last body byte
  std::string user_agent;                                  // empty: none sent
  std::vector<std::pair<std::string, std::string>> headers;
};

class HttpResponse {
 public:
  ~HttpResponse();
  HttpResponse(HttpResponse&&) noexcept;
  HttpResponse& operator=(HttpResponse&&) noexcept;

  int status() const;
  std::string_view reason() const;  // reason phrase, e.g. "Not Found"
  // A header's value by case-insensitive name; the first occurrence.
  std::optional<std::string_view> header(std::string_view name) const;
  // The final address after redirects, without user information, query and fragment.
  std::string_view url() const;

  struct Impl;
  explicit HttpResponse(std::unique_ptr<Impl> impl);

 private:
  std::unique_ptr<Impl> impl_;
  friend Task<Result<std::optional<std::string>>> next_body_chunk(HttpResponse&);
};

class HttpClient {
 public:
  explicit HttpClient(HttpClientSettings settings) : settings_(std::move(settings)) {}
  const HttpClientSettings& settings() const { return settings_; }

 private:
  HttpClientSettings settings_;
};

Result<HttpClient> http_client_new(HttpClientSettings settings);
// Waits for the response head.
Task<Result<HttpResponse>> http_get(const HttpClient& client, const ParsedUrl& url);
// Fails for a status from 400 to 599.
Status check_http_status(const HttpResponse& response);
std::optional<std::string_view> response_header(const HttpResponse& response,
                                                std::string_view name);
// The next data chunk; nullopt at the end of the body.
Task<Result<std::optional<std::string>>> next_body_chunk(HttpResponse& response);

}  // namespace velmor
