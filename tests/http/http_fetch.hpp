#pragma once

// What the HTTP client tests share: a fetch of one address with everything the
// client gave, run to its end; the certificate of the tests' TLS servers,
// trusted through SSL_CERT_FILE; a server that answers with fixed bytes.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/http/http_client.hpp"
#include "platform/runtime/task.hpp"
#include "tests/support/test_support.hpp"

namespace velmor::http_test {

using namespace std::chrono_literals;

// Made before the first test runs.
const testing::TestCertificate& trusted_certificate();

template <class T>
T run_blocking(Task<T> task) {
  TaskRuntime runtime(2);
  std::optional<T> out;
  spawn_task(runtime, [](Task<T> t, std::optional<T>& result) -> Task<void> {
    result.emplace(co_await std::move(t));
  }(std::move(task), out));
  runtime.wait_idle();
  return std::move(*out);
}

struct Fetched {
  int status = 0;
  std::string reason;
  std::string url;
  std::optional<std::string> header;
  std::string body;
  std::size_t largest_chunk = 0;
  std::optional<ErrorValue> error;  // from http_get or from the body
  bool failed_in_body = false;
};

inline Task<Fetched> fetch(std::string address, HttpClientSettings settings,
                           std::string header_name = "X-Test",
                           std::chrono::milliseconds pause_between_chunks = 0ms) {
  Fetched fetched;
  auto client = http_client_new(std::move(settings));
  auto url = parse_url(address);
  if (!url) throw std::runtime_error(url.error().message());
  auto response = co_await http_get(*client, *url);
  if (!response) {
    fetched.error = response.error();
    co_return fetched;
  }
  fetched.status = response->status();
  fetched.reason = std::string(response->reason());
  fetched.url = std::string(response->url());
  if (auto value = response_header(*response, header_name)) fetched.header = std::string(*value);
  if (auto status = check_http_status(*response); !status) {
    fetched.error = status.error();
    co_return fetched;
  }
  for (;;) {
    auto chunk = co_await next_body_chunk(*response);
    if (!chunk) {
      fetched.error = chunk.error();
      fetched.failed_in_body = true;
      co_return fetched;
    }
    if (!*chunk) co_return fetched;
    fetched.largest_chunk = std::max(fetched.largest_chunk, (*chunk)->size());
    fetched.body += **chunk;
    if (pause_between_chunks > 0ms) co_await sleep_for(pause_between_chunks);
  }
}

inline std::string pattern(std::size_t size) {
  std::string data(size, '\0');
  for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>((i * 7919) >> 5);
  return data;
}

// Answers every request with `response`, then closes the connection.
inline testing::RawTcpServer answering(std::string response) {
  return testing::RawTcpServer([response = std::move(response)](int socket) {
    testing::read_request_head(socket);
    testing::send_all(socket, response);
    ::close(socket);
  });
}

}  // namespace velmor::http_test
