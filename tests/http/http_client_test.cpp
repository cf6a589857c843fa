#include "platform/http/http_client.hpp"

#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/tcp.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "tests/http/http_fetch.hpp"
#include "tests/support/test_support.hpp"

namespace velmor {
namespace {

using namespace std::chrono_literals;
using testing::TempDir;
using testing::TestCertificate;
using testing::TestHttpServer;
using namespace http_test;

using testing::Gate;

TEST(HttpClient, StreamsTheBodyInBoundedChunksWithStatusAndHeaders) {
  const std::string body = pattern(8 << 20);
  TestHttpServer server;
  server.server().Get("/file", [&](const httplib::Request&, httplib::Response& response) {
    response.set_header("x-test", "value 1");
    response.set_content(body, "application/octet-stream");
  });
  server.start();

  // The reader is slower than loopback, so unread data piles up in front of it.
  Fetched fetched = run_blocking(fetch(server.url("/file?sig=abc"), {}, "X-TEST", 20ms));
  ASSERT_FALSE(fetched.error) << fetched.error->message();
  EXPECT_EQ(fetched.status, 200);
  EXPECT_EQ(fetched.reason, "OK");
  EXPECT_EQ(fetched.header, "value 1");
  EXPECT_EQ(fetched.url, server.url("/file"));
  EXPECT_TRUE(fetched.body == body);
  EXPECT_LE(fetched.largest_chunk, 2u << 20);
}

TEST(HttpClient, StatusFromFourHundredToFiveHundredNinetyNineFails) {
  TestHttpServer server;
  server.server().Get(R"(/status/(\d+))",
                      [](const httplib::Request& request, httplib::Response& response) {
                        response.status = std::stoi(request.matches[1]);
                        response.set_content("denied", "text/plain");
                      });
  server.start();

  struct Case {
    int status;
    std::optional<std::string> error;
  };
  const Case cases[] = {
      {200, std::nullopt},
      {399, std::nullopt},
      {400,
       "HTTP status client error (400 Bad Request) for url (" + server.url("/status/400") + ")"},
      {403, "HTTP status client error (403 Forbidden) for url (" + server.url("/status/403") + ")"},
      {404, "HTTP status client error (404 Not Found) for url (" + server.url("/status/404") + ")"},
      {500, "HTTP status server error (500 Internal Server Error) for url (" +
                server.url("/status/500") + ")"},
      {599, "HTTP status server error (599 Internal Server Error) for url (" +
                server.url("/status/599") + ")"},
      {600, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    std::string path = "/status/" + std::to_string(c.status);
    Fetched fetched = run_blocking(fetch(server.url(path + "?sig=secret#part"), {}));
    EXPECT_EQ(fetched.status, c.status);
    if (c.error) {
      ASSERT_TRUE(fetched.error);
      EXPECT_EQ(fetched.error->message(), *c.error);
    } else {
      EXPECT_FALSE(fetched.error);
      EXPECT_EQ(fetched.body, "denied");
    }
  }
}

TEST(HttpClient, RefusedConnectionIsAnErrorWithoutTheQuery) {
  std::string address =
      "http://127.0.0.1:" + std::to_string(testing::closed_port()) + "/api/files/x?sig=secret";
  Fetched fetched = run_blocking(fetch(address, {}));
  ASSERT_TRUE(fetched.error);
  EXPECT_TRUE(
      fetched.error->message().starts_with("error sending request for url (http://127.0.0.1:"))
      << fetched.error->message();
  EXPECT_EQ(fetched.error->message().find("secret"), std::string::npos);
}

TEST(HttpClient, ConnectTimeOutEndsAnUnansweredConnection) {
  testing::SilentListener listener;
  HttpClientSettings settings;
  settings.connect_timeout = 300ms;
  settings.read_timeout = 5s;  // bounds the test should a connection get through
  Fetched fetched = run_blocking(fetch(listener.url("/api/files/x?sig=secret"), settings));
  ASSERT_TRUE(fetched.error);
  EXPECT_EQ(fetched.error->kind(), ErrorKind::timed_out);
  EXPECT_TRUE(fetched.error->message().starts_with("error sending request for url (" +
                                                   listener.url("/api/files/x") + "): "))
      << fetched.error->message();
}

TEST(HttpClient, FollowsRedirectsUpToTen) {
  TestHttpServer server;
  server.server().Get(R"(/hop/(\d+))", [&](const httplib::Request& request,
                                           httplib::Response& response) {
    int left = std::stoi(request.matches[1]);
    if (left == 0) {
      response.set_content("arrived", "text/plain");
    } else {
      response.set_redirect("/hop/" + std::to_string(left - 1) + "?sig=next", left % 2 ? 302 : 307);
    }
  });
  server.server().Get("/to-ftp", [](const httplib::Request&, httplib::Response& response) {
    response.set_redirect("ftp://127.0.0.1/file");
  });
  server.start();

  Fetched ten = run_blocking(fetch(server.url("/hop/10"), {}));
  ASSERT_FALSE(ten.error) << ten.error->message();
  EXPECT_EQ(ten.body, "arrived");
  EXPECT_EQ(ten.url, server.url("/hop/0"));

  Fetched eleven = run_blocking(fetch(server.url("/hop/11"), {}));
  ASSERT_TRUE(eleven.error);
  EXPECT_EQ(eleven.error->message().find("sig=next"), std::string::npos) << eleven.error->message();

  Fetched ftp = run_blocking(fetch(server.url("/to-ftp"), {}));
  EXPECT_TRUE(ftp.error);
}

TEST(HttpClient, EveryRedirectStatusWithALocationIsFollowed) {
  TestHttpServer server;
  server.server().Get(R"(/moved/(\d+))",
                      [](const httplib::Request& request, httplib::Response& response) {
                        response.status = std::stoi(request.matches[1]);
                        response.set_header("Location", "/target");
                        response.set_header("X-Test", "from the redirect");
                        response.set_content("redirect body", "text/plain");
                      });
  server.server().Get("/target", [](const httplib::Request&, httplib::Response& response) {
    response.set_header("X-Test", "from the target");
    response.set_content("target body", "text/plain");
  });
  server.start();
  for (int status : {300, 301, 302, 303, 305, 307, 308, 399}) {
    SCOPED_TRACE(status);
    Fetched fetched = run_blocking(fetch(server.url("/moved/" + std::to_string(status)), {}));
    ASSERT_FALSE(fetched.error) << fetched.error->message();
    EXPECT_EQ(fetched.status, 200);
    EXPECT_EQ(fetched.header, "from the target");
    EXPECT_EQ(fetched.url, server.url("/target"));
    EXPECT_EQ(fetched.body, "target body");
  }
}

TEST(HttpClient, RedirectWithAnEmptyLocationIsTheResponse) {
  const std::string body = pattern(3 << 20);  // more than is buffered before the transfer pauses
  testing::RawTcpServer server([&body](int socket) {
    testing::read_request_head(socket);
    std::string response = "HTTP/1.1 302 Found\r\nLocation:\r\nX-Test: kept\r\nContent-Length: " +
                           std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    for (std::string_view rest = response; !rest.empty();) {
      ssize_t sent = ::send(socket, rest.data(), rest.size(), MSG_NOSIGNAL);
      if (sent <= 0) break;
      rest.remove_prefix(static_cast<std::size_t>(sent));
    }
    ::close(socket);
  });
  HttpClientSettings settings;
  settings.read_timeout = 5s;
  Fetched fetched = run_blocking(fetch(server.url("/empty-location"), settings));
  ASSERT_FALSE(fetched.error) << fetched.error->message();
  EXPECT_EQ(fetched.status, 302);
  EXPECT_EQ(fetched.header, "kept");
  EXPECT_TRUE(fetched.body == body);
}

TEST(HttpClient, TrustsCertificatesOfSslCertFile) {
  TestHttpServer trusted(trusted_certificate());
  trusted.server().Get("/hello", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("over tls", "text/plain");
  });
  trusted.start();
  Fetched fetched = run_blocking(fetch(trusted.url("/hello"), {}));
  ASSERT_FALSE(fetched.error) << fetched.error->message();
  EXPECT_EQ(fetched.body, "over tls");

  TempDir other_dir;
  TestHttpServer untrusted(TestCertificate::make(other_dir.path()));
  untrusted.server().Get("/hello", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("over tls", "text/plain");
  });
  untrusted.start();
  Fetched refused = run_blocking(fetch(untrusted.url("/hello?sig=secret"), {}));
  ASSERT_TRUE(refused.error);
  EXPECT_EQ(refused.error->message().find("secret"), std::string::npos);
}

TEST(HttpClient, ReadTimeOutEndsAStalledBody) {
  Gate gate;
  TestHttpServer server;
  server.server().Get("/stall", [&](const httplib::Request&, httplib::Response& response) {
    response.set_content_provider(1 << 20, "application/octet-stream",
                                  [&](size_t offset, size_t, httplib::DataSink& sink) {
                                    if (offset > 0) {
                                      gate.wait();
                                      return false;
                                    }
                                    std::string part(64 << 10, 'x');
                                    sink.write(part.data(), part.size());
                                    return true;
                                  });
  });
  server.start();

  HttpClientSettings settings;
  settings.read_timeout = 1s;  // long enough for the first part to get through on a busy machine
  Fetched fetched = run_blocking(fetch(server.url("/stall?sig=secret"), settings));
  gate.open();
  ASSERT_TRUE(fetched.error);
  EXPECT_TRUE(fetched.failed_in_body);
  EXPECT_EQ(fetched.error->kind(), ErrorKind::timed_out);
  EXPECT_EQ(fetched.body.size(), 64u << 10);
  EXPECT_EQ(fetched.error->message().find("secret"), std::string::npos);
}

TEST(HttpClient, ReadTimeOutDoesNotCountTheReadersOwnPauses) {
  const std::string body = pattern(3 << 20);
  TestHttpServer server;
  server.server().Get("/file", [&](const httplib::Request&, httplib::Response& response) {
    response.set_content(body, "application/octet-stream");
  });
  server.start();
  HttpClientSettings settings;
  settings.read_timeout = 1s;
  // The server could send at once; a reader slower than the time-out holds the transfer back.
  Fetched fetched = run_blocking(fetch(server.url("/file"), settings, "X-Test", 1500ms));
  ASSERT_FALSE(fetched.error) << fetched.error->message();
  EXPECT_TRUE(fetched.body == body);
}

TEST(HttpClient, ReadTimeOutAlsoBoundsTheWaitForTheHead) {
  Gate gate;
  TestHttpServer server;
  server.server().Get("/slow-head", [&](const httplib::Request&, httplib::Response& response) {
    gate.wait();
    response.set_content("late", "text/plain");
  });
  server.start();

  HttpClientSettings settings;
  settings.read_timeout = 300ms;
  Fetched fetched = run_blocking(fetch(server.url("/slow-head"), settings));
  gate.open();
  ASSERT_TRUE(fetched.error);
  EXPECT_FALSE(fetched.failed_in_body);
  EXPECT_EQ(fetched.error->kind(), ErrorKind::timed_out);
}

// One byte every 100 ms, `drips` times; the transfer also ends when the client goes away.
void serve_drip(TestHttpServer& server, std::size_t drips) {
  server.server().Get("/drip", [drips](const httplib::Request&, httplib::Response& response) {
    response.set_chunked_content_provider("text/plain",
                                          [drips](size_t offset, httplib::DataSink& sink) {
                                            if (offset >= drips) {
                                              sink.done();
                                              return true;
                                            }
                                            std::this_thread::sleep_for(100ms);
                                            sink.write("d", 1);
                                            return true;
                                          });
  });
  server.start();
}

TEST(HttpClient, ReadTimeOutRestartsAfterEveryRead) {
  // Each wait is a tenth of the time-out, the whole transfer half as long again.
  TestHttpServer server;
  serve_drip(server, 15);
  HttpClientSettings settings;
  settings.read_timeout = 1s;
  Fetched fetched = run_blocking(fetch(server.url("/drip"), settings));
  ASSERT_FALSE(fetched.error) << fetched.error->message();
  EXPECT_EQ(fetched.body, std::string(15, 'd'));
}

TEST(HttpClient, TotalTimeOutBoundsTheWholeTransfer) {
  // Data keeps coming far longer than the time-out allows.
  TestHttpServer server;
  serve_drip(server, 600);
  HttpClientSettings settings;
  settings.total_timeout = 350ms;
  Fetched fetched = run_blocking(fetch(server.url("/drip"), settings));
  ASSERT_TRUE(fetched.error);
  EXPECT_EQ(fetched.error->kind(), ErrorKind::timed_out);
}

TEST(HttpClient, TruncatedBodyIsAnError) {
  testing::RawTcpServer server([](int socket) {
    testing::read_request_head(socket);
    std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + std::string(1000, 'y');
    ::send(socket, head.data(), head.size(), MSG_NOSIGNAL);
    ::close(socket);
  });
  Fetched fetched = run_blocking(fetch(server.url("/cut?sig=secret"), {}));
  ASSERT_TRUE(fetched.error);
  EXPECT_TRUE(fetched.failed_in_body);
  EXPECT_TRUE(fetched.error->message().starts_with("error reading the response body for url (" +
                                                   server.url("/cut") + "): "))
      << fetched.error->message();
}

TEST(HttpClient, StatusIsTheOneCurlReadsAndAnUnreadableStatusFails) {
  struct Case {
    std::string status_line;
    int status;  // 0: no response at all
    std::string error_start;
  };
  const Case cases[] = {
      {"HTTP/1.1  404 Not Found", 404, "HTTP status client error (404 Not Found) for url ("},
      {"HTTP/1.1 \t500", 500, "HTTP status server error (500 Internal Server Error) for url ("},
      {"HTTP/1.1 abc", 0, "error sending request for url ("},
      {"HTTP/1.1 099 Early", 0, "error sending request for url ("},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status_line);
    auto server =
        answering(c.status_line +
                  "\r\nContent-Length: 22\r\nConnection: close\r\n\r\n<html>not here</html>\n");
    Fetched fetched = run_blocking(fetch(server.url("/contract.pdf"), {}));
    EXPECT_EQ(fetched.status, c.status);
    ASSERT_TRUE(fetched.error);
    EXPECT_TRUE(fetched.error->message().starts_with(c.error_start)) << fetched.error->message();
    EXPECT_EQ(fetched.body, "");
  }
}

TEST(HttpClient, ConflictingContentLengthsFail) {
  struct Case {
    std::string headers;
    bool conflicting;
  };
  const Case cases[] = {
      {"Content-Length: 20\r\nContent-Length: 5", true},
      {"Content-Length: 5\r\nContent-Length: 20", true},
      {"Content-Length: 5, 20", true},
      {"Content-Length: 5, x", true},
      {"Content-Length: 5\r\nContent-Length: 5", false},
      {"Content-Length: 5, 05", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.headers);
    auto server = answering("HTTP/1.1 200 OK\r\n" + c.headers +
                            "\r\nConnection: close\r\n\r\n01234567890123456789");
    Fetched fetched = run_blocking(fetch(server.url("/file?sig=secret"), {}));
    if (c.conflicting) {
      ASSERT_TRUE(fetched.error);
      EXPECT_EQ(fetched.error->message(),
                "error sending request for url (" + server.url("/file") +
                    "): the response has conflicting Content-Length headers");
    } else {
      EXPECT_FALSE(fetched.error) << fetched.error->message();
      EXPECT_EQ(fetched.body, "01234");
    }
  }
}

// Sends `response` one byte at a time, each after a pause much shorter than
// the read time-out of the test below.
void trickle(int socket, std::string_view response) {
  int on = 1;
  ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  for (char byte : response) {
    std::this_thread::sleep_for(25ms);
    if (!testing::send_all(socket, std::string_view(&byte, 1))) return;
  }
}

TEST(HttpClient, ReadTimeOutRestartsOnEveryByteReceived) {
  // A line of the head or of the chunk framing takes longer than the time-out,
  // yet bytes keep coming.
  const std::string long_line(60, 'a');
  const std::pair<std::string, std::string> cases[] = {
      {"slow head", "HTTP/1.1 200 OK\r\nX-Test: " + long_line + "\r\nContent-Length: 2\r\n\r\nok"},
      {"slow chunk line", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2;" + long_line +
                              "\r\nok\r\n0\r\n\r\n"},
  };
  for (const auto& [name, response] : cases) {
    SCOPED_TRACE(name);
    testing::RawTcpServer server([response](int socket) {
      testing::read_request_head(socket);
      trickle(socket, response);
      ::close(socket);
    });
    HttpClientSettings settings;
    settings.read_timeout = 1s;
    Fetched fetched = run_blocking(fetch(server.url("/slow"), settings));
    ASSERT_FALSE(fetched.error) << fetched.error->message();
    EXPECT_EQ(fetched.body, "ok");
  }
}

TEST(HttpClient, EncodedBodyArrivesDecodedThoughTheRequestAsksForNoEncoding) {
  const std::string body = pattern(3 << 20);
  std::atomic<int> asked_for_encoding = 0;
  TestHttpServer server;
  server.server().Get(
      R"(/encoded/(.+))", [&](const httplib::Request& request, httplib::Response& response) {
        if (request.has_header("Accept-Encoding")) ++asked_for_encoding;
        const std::string encoding = request.matches[1];
        response.set_header("Content-Encoding", encoding);
        response.set_content(testing::content_encoded(encoding, body), "application/pdf");
      });
  server.start();
  for (const char* encoding : {"gzip", "br"}) {
    SCOPED_TRACE(encoding);
    Fetched fetched = run_blocking(fetch(server.url(std::string("/encoded/") + encoding), {}));
    ASSERT_FALSE(fetched.error) << fetched.error->message();
    EXPECT_TRUE(fetched.body == body) << fetched.body.size();
  }
  EXPECT_EQ(asked_for_encoding, 0);
}

TEST(HttpClient, ErrorsNeverShowTheUserInformationOfAnAddress) {
  TestHttpServer server;
  server.server().Get("/forbidden", [](const httplib::Request&, httplib::Response& response) {
    response.status = 403;
  });
  const std::string with_password = "http://user:PASSWORD@127.0.0.1:";
  server.server().Get("/redirect", [&](const httplib::Request&, httplib::Response& response) {
    response.set_redirect(with_password + std::to_string(server.port()) + "/forbidden");
  });
  server.start();
  const std::string forbidden_line =
      "HTTP status client error (403 Forbidden) for url (" + server.url("/forbidden") + ")";
  const std::string port = std::to_string(server.port());
  Fetched direct = run_blocking(fetch(with_password + port + "/forbidden?sig=s", {}));
  ASSERT_TRUE(direct.error);
  EXPECT_EQ(direct.error->message(), forbidden_line);
  Fetched redirected = run_blocking(fetch(server.url("/redirect"), {}));
  ASSERT_TRUE(redirected.error);
  EXPECT_EQ(redirected.error->message(), forbidden_line);

  const std::string refused_port = std::to_string(testing::closed_port());
  Fetched refused = run_blocking(fetch(with_password + refused_port + "/file", {}));
  ASSERT_TRUE(refused.error);
  EXPECT_TRUE(refused.error->message().starts_with(
      "error sending request for url (http://127.0.0.1:" + refused_port + "/file): "))
      << refused.error->message();
  EXPECT_EQ(refused.error->message().find("PASSWORD"), std::string::npos);
}

}  // namespace
}  // namespace velmor
