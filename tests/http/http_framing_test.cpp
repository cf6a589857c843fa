// Responses whose framing makes the body's end unknown, or that never end.

#include <gtest/gtest.h>

#include <future>
#include <memory>

#include "tests/http/http_fetch.hpp"

namespace velmor {
namespace {

using namespace http_test;

TEST(HttpFraming, UnreadableContentLengthFailsBeforeTheBody) {
  struct Case {
    std::string value;
    std::optional<std::string> detail;  // nullopt: curl refuses the value itself
  };
  const std::string invalid = "the response has an invalid Content-Length header";
  const Case cases[] = {
      {"99999999999999999999999", invalid},
      {"9223372036854775808", invalid},
      {"10x", invalid},
      {"+10", invalid},
      {"1 0", invalid},
      {"10, 10x", "the response has conflicting Content-Length headers"},
      {"abc", std::nullopt},
      {"-10", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    auto server = answering("HTTP/1.1 200 OK\r\nContent-Length: " + c.value +
                            "\r\nConnection: close\r\n\r\n0123456789");
    Fetched fetched = run_blocking(fetch(server.url("/file?sig=secret"), {}));
    ASSERT_TRUE(fetched.error);
    EXPECT_FALSE(fetched.failed_in_body);
    EXPECT_EQ(fetched.body, "");
    const std::string prefix = "error sending request for url (" + server.url("/file") + "): ";
    if (c.detail) {
      EXPECT_EQ(fetched.error->message(), prefix + *c.detail);
    } else {
      EXPECT_TRUE(fetched.error->message().starts_with(prefix)) << fetched.error->message();
    }
  }
}

TEST(HttpFraming, LargestContentLengthIsRead) {
  // The body is far shorter than announced: the length was taken.
  auto server = answering(
      "HTTP/1.1 200 OK\r\nContent-Length: 9223372036854775807\r\nConnection: close\r\n\r\n01234");
  Fetched fetched = run_blocking(fetch(server.url("/file"), {}));
  ASSERT_TRUE(fetched.error);
  EXPECT_TRUE(fetched.failed_in_body);
  EXPECT_EQ(fetched.body, "01234");
}

TEST(HttpFraming, EndlessTrailerFailsTheTransfer) {
  // Far more trailer than a head may hold, then a proper end: whether the
  // server got to send it all tells whether the client kept reading.
  constexpr std::size_t trailer_size = 64 << 20;
  auto sent_all = std::make_shared<std::promise<bool>>();
  std::future<bool> server_done = sent_all->get_future();
  testing::RawTcpServer server([sent_all](int socket) {
    testing::read_request_head(socket);
    std::string lines;
    while (lines.size() < (64 << 10)) lines += "X-Trailer: " + std::string(1000, 't') + "\r\n";
    bool sent = testing::send_all(socket,
                                  "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                                  "2\r\nok\r\n0\r\n");
    for (std::size_t total = 0; sent && total < trailer_size; total += lines.size())
      sent = testing::send_all(socket, lines);
    sent = sent && testing::send_all(socket, "\r\n");
    ::close(socket);
    sent_all->set_value(sent);
  });
  Fetched fetched = run_blocking(fetch(server.url("/trailer?sig=secret"), {}));
  ASSERT_TRUE(fetched.error);
  EXPECT_TRUE(fetched.failed_in_body);
  EXPECT_EQ(fetched.body, "ok");
  EXPECT_EQ(fetched.error->message(),
            "error reading the response body for url (" + server.url("/trailer") +
                "): the response's trailer section is larger than 300 KiB");
  ASSERT_EQ(server_done.wait_for(std::chrono::minutes(2)), std::future_status::ready)
      << "hang guard";
  EXPECT_FALSE(server_done.get());
}

TEST(HttpFraming, ModestTrailerIsIgnored) {
  auto server = answering(
      "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nX-Test: head\r\n\r\n2\r\nok\r\n0\r\n"
      "X-Test: trailer\r\nX-Other: trailer\r\n\r\n");
  Fetched fetched = run_blocking(fetch(server.url("/file"), {}));
  ASSERT_FALSE(fetched.error) << fetched.error->message();
  EXPECT_EQ(fetched.body, "ok");
  EXPECT_EQ(fetched.header, "head");
}

}  // namespace
}  // namespace velmor
