// Bodies with content codings: decoded whole, or failed when they are not
// whole, whatever the framing and however well they compress.

#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdio>

#include "tests/http/content_encoder.hpp"
#include "tests/http/http_fetch.hpp"

namespace velmor {
namespace {

using namespace http_test;
using testing::encoded;

enum class Framing { connection_close, content_length, chunked };

// A 200 response with the given header lines, carrying `body` as framed.
std::string response(std::string_view header_lines, std::string_view body, Framing framing) {
  std::string text =
      "HTTP/1.1 200 OK\r\n" + std::string(header_lines) + "\r\nConnection: close\r\n";
  switch (framing) {
    case Framing::connection_close:
      return text + "\r\n" + std::string(body);
    case Framing::content_length:
      return text + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
             std::string(body);
    case Framing::chunked: {
      char size[32];
      std::snprintf(size, sizeof size, "%zx", body.size());
      return text + "Transfer-Encoding: chunked\r\n\r\n" + size + "\r\n" + std::string(body) +
             "\r\n0\r\n\r\n";
    }
  }
  return text;
}

Fetched fetch_answer(const std::string& answer) {
  auto server = answering(answer);
  return run_blocking(fetch(server.url("/file"), {}));
}

TEST(HttpContentCoding, BodyCutShortOfItsCompressedStreamFails) {
  const std::string data = pattern(266668);
  const std::pair<Framing, std::string> framings[] = {
      {Framing::connection_close, "connection close"},
      {Framing::content_length, "Content-Length"},
      {Framing::chunked, "chunked"},
  };
  for (const char* codings : {"gzip", "deflate", "br", "zstd", "gzip, br"}) {
    const std::string whole = encoded(codings, data);
    const std::string cut = whole.substr(0, whole.size() / 2);
    for (const auto& [framing, framing_name] : framings) {
      SCOPED_TRACE(std::string(codings) + " over " + framing_name);
      auto server = answering(response("Content-Encoding: " + std::string(codings), cut, framing));
      Fetched fetched = run_blocking(fetch(server.url("/file?sig=secret"), {}));
      ASSERT_TRUE(fetched.error);
      EXPECT_TRUE(fetched.failed_in_body);
      EXPECT_EQ(fetched.error->message(),
                "error reading the response body for url (" + server.url("/file") +
                    "): the response body ends before its compressed stream does");
      EXPECT_TRUE(data.starts_with(fetched.body));
    }
  }
}

TEST(HttpContentCoding, WholeBodiesArriveDecoded) {
  const std::string data = pattern(300000);
  const std::string first = data.substr(0, 100000);
  const std::string second = data.substr(100000);
  struct Case {
    std::string name;
    std::string header_lines;
    std::string body;
  };
  const Case cases[] = {
      {"gzip", "Content-Encoding: gzip", encoded("gzip", data)},
      {"x-gzip", "Content-Encoding: x-gzip", encoded("gzip", data)},
      {"letter case", "Content-Encoding: GZip", encoded("gzip", data)},
      {"gzip members", "Content-Encoding: gzip", encoded("gzip", first) + encoded("gzip", second)},
      {"deflate", "Content-Encoding: deflate", encoded("deflate", data)},
      {"deflate without zlib wrapping", "Content-Encoding: deflate", encoded("raw-deflate", data)},
      {"br", "Content-Encoding: br", encoded("br", data)},
      {"zstd", "Content-Encoding: zstd", encoded("zstd", data)},
      {"zstd frames", "Content-Encoding: zstd", encoded("zstd", first) + encoded("zstd", second)},
      {"stacked", "Content-Encoding: gzip, br", encoded("gzip, br", data)},
      {"stacked over two lines", "Content-Encoding: deflate\r\nContent-Encoding: zstd",
       encoded("deflate, zstd", data)},
      {"five codings", "Content-Encoding: gzip, br, zstd, deflate, gzip",
       encoded("gzip, br, zstd, deflate, gzip", data)},
      {"identity among them", "Content-Encoding: identity, br,", encoded("br", data)},
      {"identity alone", "Content-Encoding: identity", data},
  };
  for (const Case& c : cases) {
    for (Framing framing : {Framing::content_length, Framing::chunked}) {
      SCOPED_TRACE(c.name + (framing == Framing::chunked ? " chunked" : ""));
      Fetched fetched = fetch_answer(response(c.header_lines, c.body, framing));
      ASSERT_FALSE(fetched.error) << fetched.error->message();
      EXPECT_TRUE(fetched.body == data) << fetched.body.size();
    }
  }
}

TEST(HttpContentCoding, BodyWithoutBytesHasNothingToDecode) {
  Fetched fetched = fetch_answer(response("Content-Encoding: gzip", "", Framing::content_length));
  ASSERT_FALSE(fetched.error) << fetched.error->message();
  EXPECT_EQ(fetched.body, "");
}

TEST(HttpContentCoding, DataAfterTheCompressedStreamFails) {
  const std::string data = pattern(100000);
  for (const char* coding : {"gzip", "deflate", "br", "zstd"}) {
    SCOPED_TRACE(coding);
    Fetched fetched =
        fetch_answer(response("Content-Encoding: " + std::string(coding),
                              encoded(coding, data) + "more bytes", Framing::content_length));
    ASSERT_TRUE(fetched.error);
    EXPECT_TRUE(fetched.failed_in_body);
    EXPECT_TRUE(fetched.error->message().starts_with("error reading the response body for url ("))
        << fetched.error->message();
  }
}

TEST(HttpContentCoding, UnknownOrTooManyCodingsFail) {
  const std::string data = "%PDF-1.4 body";
  const std::pair<std::string, std::string> cases[] = {
      {"compress", "the response body has an unknown content coding \"compress\""},
      {"gzip, snappy", "the response body has an unknown content coding \"snappy\""},
      {"gzip, gzip, gzip, gzip, gzip, gzip", "the response body has more than 5 content codings"},
  };
  for (const auto& [codings, detail] : cases) {
    SCOPED_TRACE(codings);
    auto server = answering(response("Content-Encoding: " + codings,
                                     encoded("gzip, gzip, gzip, gzip, gzip, gzip", data),
                                     Framing::content_length));
    Fetched fetched = run_blocking(fetch(server.url("/file"), {}));
    ASSERT_TRUE(fetched.error);
    EXPECT_TRUE(fetched.failed_in_body);
    EXPECT_EQ(fetched.error->message(),
              "error reading the response body for url (" + server.url("/file") + "): " + detail);
  }
}

struct Counted {
  std::size_t size = 0;
  std::size_t largest_chunk = 0;
  bool all_zero = true;
  std::optional<ErrorValue> error;
};

// Reads the body without keeping it.
Task<Counted> count_zeros(std::string address) {
  Counted counted;
  auto client = http_client_new({});
  auto response = co_await http_get(*client, *parse_url(address));
  if (!response) {
    counted.error = response.error();
    co_return counted;
  }
  for (;;) {
    auto chunk = co_await next_body_chunk(*response);
    if (!chunk) {
      counted.error = chunk.error();
      co_return counted;
    }
    if (!*chunk) co_return counted;
    counted.size += (*chunk)->size();
    counted.largest_chunk = std::max(counted.largest_chunk, (*chunk)->size());
    counted.all_zero = counted.all_zero && (*chunk)->find_first_not_of('\0') == std::string::npos;
  }
}

TEST(HttpContentCoding, HighlyCompressibleBodyArrivesWholeInBoundedChunks) {
  // Each read from the connection decodes to far more than is kept waiting
  // for the reader.
  constexpr std::size_t size = std::size_t(256) << 20;
  const std::pair<std::string, bool> cases[] = {{"zstd", true}, {"br", true}, {"gzip", false}};
  for (const auto& [coding, tls] : cases) {
    SCOPED_TRACE(coding + (tls ? " over TLS" : ""));
    const std::string body = testing::encoded_zeros(coding, size);
    std::unique_ptr<testing::TestHttpServer> server =
        tls ? std::make_unique<testing::TestHttpServer>(trusted_certificate())
            : std::make_unique<testing::TestHttpServer>();
    server->server().Get("/zeros", [&](const httplib::Request&, httplib::Response& answer) {
      answer.set_header("Content-Encoding", coding);
      answer.set_content(body, "application/octet-stream");
    });
    server->start();
    Counted counted = run_blocking(count_zeros(server->url("/zeros")));
    ASSERT_FALSE(counted.error) << counted.error->message();
    EXPECT_EQ(counted.size, size);
    EXPECT_TRUE(counted.all_zero);
    EXPECT_LE(counted.largest_chunk, 2u << 20);
  }
}

}  // namespace
}  // namespace velmor
