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

TEST_F(DownloadTest, ConflictingContentLengthsAreAFailedDownload) {
  auto server = answering(
      "HTTP/1.1 200 OK\r\nContent-Disposition: attachment; filename=\"contract.pdf\"\r\n"
      "Content-Length: 20\r\nContent-Length: 5\r\nConnection: close\r\n\r\n01234567890123456789");
  const std::string address = server.url("/api/files/abc?sig=secret");
  Outcome outcome = run_download(address);
  expect_one_failure_line(outcome, "error sending request for url (" +
                                       server.url("/api/files/abc") +
                                       "): the response has conflicting Content-Length headers");
  EXPECT_EQ(outcome.handed_over, std::vector<std::string>{address});
  EXPECT_EQ(downloaded_names(), std::vector<std::string>{});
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

TEST_F(DownloadTest, CompressedBodyCutShortIsAFailedDownload) {
  const std::string body = "%PDF-1.4 " + std::string(200000, 'x');
  const std::string gzip = testing::content_encoded("gzip", body);
  auto server = answering(
      "HTTP/1.1 200 OK\r\nContent-Disposition: attachment; filename=\"report.pdf\"\r\n"
      "Content-Encoding: gzip\r\nConnection: close\r\n\r\n" +
      gzip.substr(0, gzip.size() / 2));
  const std::string address = server.url("/api/files/abc?sig=secret");
  Outcome outcome = run_download(address);
  expect_one_failure_line(
      outcome, "error reading the response body for url (" + server.url("/api/files/abc") +
                   "): the response body ends before its compressed stream does");
  EXPECT_EQ(outcome.handed_over, std::vector<std::string>{address});
  EXPECT_EQ(downloaded_names(), std::vector<std::string>{});
}

TEST_F(DownloadTest, UnreadableContentLengthIsAFailedDownload) {
  auto server = answering(
      "HTTP/1.1 200 OK\r\nContent-Disposition: attachment; filename=\"contract.pdf\"\r\n"
      "Content-Length: 99999999999999999999999\r\nConnection: close\r\n\r\n0123456789");
  const std::string address = server.url("/api/files/abc?sig=secret");
  Outcome outcome = run_download(address);
  expect_one_failure_line(outcome, "error sending request for url (" +
                                       server.url("/api/files/abc") +
                                       "): the response has an invalid Content-Length header");
  EXPECT_EQ(outcome.handed_over, std::vector<std::string>{address});
  EXPECT_EQ(downloaded_names(), std::vector<std::string>{});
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
