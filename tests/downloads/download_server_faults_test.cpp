// Downloads from servers that answer oddly: what is stored, what the failure
// line shows and where the link goes.

#include <httplib.h>
#include <unistd.h>

#include "tests/downloads/download_fixture.hpp"

namespace velmor::download_test {
namespace {

const auto* const environment = ::testing::AddGlobalTestEnvironment(new HandlerEnvironment(true));

const std::string failure_prefix = "in-app download failed, opening in the browser instead: ";

// Answers every request with `response`, then closes the connection.
testing::RawTcpServer answering(std::string response) {
  return testing::RawTcpServer([response = std::move(response)](int socket) {
    testing::read_request_head(socket);
    testing::send_all(socket, response);
    ::close(socket);
  });
}

void expect_one_failure_line(const Outcome& outcome, const std::string& line) {
  EXPECT_EQ(outcome.standard_error, failure_prefix + line + "\n");
}

TEST_F(DownloadTest, ErrorPageBehindAnOddStatusLineIsNotSaved) {
  const std::pair<std::string, std::string> cases[] = {
      {"HTTP/1.1  404 Not Found", "HTTP status client error (404 Not Found)"},
      {"HTTP/1.1 \t500", "HTTP status server error (500 Internal Server Error)"},
  };
  for (const auto& [status_line, error] : cases) {
    SCOPED_TRACE(status_line);
    handler.clear();
    auto server =
        answering(status_line +
                  "\r\nContent-Disposition: attachment; filename=\"contract.pdf\"\r\n"
                  "Content-Length: 22\r\nConnection: close\r\n\r\n<html>not here</html>\n");
    const std::string address = server.url("/api/files/abc?sig=secret");
    Outcome outcome = run_download(address);
    expect_one_failure_line(outcome, error + " for url (" + server.url("/api/files/abc") + ")");
    EXPECT_EQ(outcome.handed_over, std::vector<std::string>{address});
    EXPECT_EQ(downloaded_names(), std::vector<std::string>{});
  }
}

TEST_F(DownloadTest, BodyEncodedUnaskedIsStoredDecoded) {
  const std::string body = "%PDF-1.4 " + std::string(100000, 'x');
  testing::TestHttpServer server;
  server.server().Get("/api/files/abc", [&](const httplib::Request&, httplib::Response& response) {
    response.set_header("Content-Disposition", R"(attachment; filename="report.pdf")");
    response.set_header("Content-Encoding", "gzip");
    response.set_content(testing::content_encoded("gzip", body), "application/pdf");
  });
  server.start();
  Outcome outcome = run_download(server.url("/api/files/abc?sig=secret"));
  EXPECT_EQ(outcome.standard_error, "");
  EXPECT_EQ(outcome.handed_over, std::vector<std::string>{(downloads() / "report.pdf").string()});
  EXPECT_TRUE(read_file(downloads() / "report.pdf") == body);
}

// A body whose framing or encoding does not add up is a failed download.
TEST_F(DownloadTest, BodyThatDoesNotAddUpIsAFailedDownload) {
  const std::string gzip = testing::content_encoded("gzip", "%PDF-1.4 " + std::string(200000, 'x'));
  const std::string head =
      "HTTP/1.1 200 OK\r\nContent-Disposition: attachment; filename=\"report.pdf\"\r\n";
  struct Case {
    std::string name;
    std::string response;
    std::string error;
  };
  const Case cases[] = {
      {"conflicting lengths",
       head + "Content-Length: 20\r\nContent-Length: 5\r\nConnection: close\r\n\r\n" +
           std::string(20, '0'),
       "error sending request for url (URL): the response has conflicting Content-Length headers"},
      {"unreadable length",
       head + "Content-Length: 99999999999999999999999\r\nConnection: close\r\n\r\n0123456789",
       "error sending request for url (URL): the response has an invalid Content-Length header"},
      {"compressed stream cut short",
       head + "Content-Encoding: gzip\r\nConnection: close\r\n\r\n" +
           gzip.substr(0, gzip.size() / 2),
       "error reading the response body for url (URL): the response body ends before its "
       "compressed stream does"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    handler.clear();
    auto server = answering(c.response);
    const std::string address = server.url("/api/files/abc?sig=secret");
    Outcome outcome = run_download(address);
    std::string error = c.error;
    error.replace(error.find("URL"), 3, server.url("/api/files/abc"));
    expect_one_failure_line(outcome, error);
    EXPECT_EQ(outcome.handed_over, std::vector<std::string>{address});
    EXPECT_EQ(downloaded_names(), std::vector<std::string>{});
  }
}

TEST_F(DownloadTest, FailureLineShowsNoPasswordButTheBrowserGetsTheLink) {
  testing::TestHttpServer server;
  server.server().Get("/api/files/abc", [](const httplib::Request&, httplib::Response& response) {
    response.status = 403;
  });
  server.start();
  const std::string address = "http://user:PASSWORD@127.0.0.1:" + std::to_string(server.port()) +
                              "/api/files/abc?sig=secret";
  Outcome outcome = run_download(address);
  expect_one_failure_line(outcome, "HTTP status client error (403 Forbidden) for url (" +
                                       server.url("/api/files/abc") + ")");
  EXPECT_EQ(outcome.handed_over, std::vector<std::string>{address});
}

TEST_F(DownloadTest, ServerTextInTheFailureLineIsEscaped) {
  auto server = answering(
      "HTTP/1.1 499 Bad\x1b[2J\x85More\r\nContent-Length: 2\r\nConnection: close\r\n\r\nno");
  const std::string address = server.url("/api/files/abc?sig=secret");
  Outcome outcome = run_download(address);
  expect_one_failure_line(outcome, "HTTP status client error (499 Bad\\x1b[2J\\x85More) for url (" +
                                       server.url("/api/files/abc") + ")");
  EXPECT_EQ(outcome.handed_over, std::vector<std::string>{address});
}

}  // namespace
}  // namespace velmor::download_test
