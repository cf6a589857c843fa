#include <httplib.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "platform/core/printable_line.hpp"
#include "tests/downloads/download_fixture.hpp"

namespace velmor::download_test {
namespace {

using namespace std::chrono_literals;

// Google Test owns the environment and runs its SetUp before the first test; the pointer is kept
// only so that registration happens during static initialization.
const auto* const environment = ::testing::AddGlobalTestEnvironment(new HandlerEnvironment(true));

// Tests compare against this text verbatim, so the program's wording and this constant must change
// together.
const std::string failure_prefix = "in-app download failed, opening in the browser instead: ";

// Gives a fixed body of `size` bytes whose values vary with position, so a truncated, shifted or
// mixed file compares unequal, and one call can serve as the expected content of many downloads.
std::string pattern(std::size_t size) {
  std::string data(size, '\0');
  // Only the eight bits starting at bit 13 of each product survive the shift and the narrowing
  // cast to char.
  for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>((i * 2654435761u) >> 13);
  return data;
}

// Serves `body` at /api/files/<anything> with the given Content-Disposition.
void serve_file(testing::TestHttpServer& server, std::string body, std::string disposition) {
  // The pattern accepts any path under /api/files/, so a test can choose the last path segment;
  // body and disposition are moved into the handler because it outlives this call.
  server.server().Get(R"(/api/files/.*)",
                      [body = std::move(body), disposition = std::move(disposition)](
                          const httplib::Request&, httplib::Response& response) {
                        // An empty disposition sends no header at all, which makes the program
                        // name the file from the link path.
                        if (!disposition.empty())
                          response.set_header("Content-Disposition", disposition);
                        response.set_content(body, "application/octet-stream");
                      });
  // The route is registered before the server starts listening, so the first request already finds
  // it.
  server.start();
}

// Waits up to a minute for `path` to exist.
bool appears(const std::filesystem::path& path) {
  // 6000 polls of 10 ms give the one-minute bound; the loop returns as soon as the path exists.
  for (int i = 0; i < 6000; ++i) {
    if (std::filesystem::exists(path)) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

// The shape every failure shares: the prefix plus error_start, exactly one newline and that one at
// the end, no sig= anywhere, and the whole address, query included, as the only hand-over. An
// empty error_start checks the prefix alone.
void expect_browser_fallback(const Outcome& outcome, const std::string& address,
                             const std::string& error_start) {
  EXPECT_TRUE(outcome.standard_error.starts_with(failure_prefix + error_start))
      << outcome.standard_error;
  EXPECT_EQ(std::count(outcome.standard_error.begin(), outcome.standard_error.end(), '\n'), 1)
      << outcome.standard_error;
  EXPECT_TRUE(outcome.standard_error.ends_with("\n"));
  EXPECT_EQ(outcome.standard_error.find("sig="), std::string::npos) << outcome.standard_error;
  EXPECT_EQ(outcome.handed_over, std::vector<std::string>{address});
}

TEST_F(DownloadTest, NamedPdfIsSavedAndOpened) {
  // 3 << 20 is 3 MiB, far more than one read, so the whole streaming path is covered.
  const std::string body = pattern(3 << 20);
  testing::TestHttpServer server;
  serve_file(server, body, R"(attachment; filename="report.pdf")");
  const std::string address = server.url("/api/files/abc?sig=secret");

  Outcome first = run_download(address);
  EXPECT_EQ(first.standard_error, "");
  // The name from Content-Disposition wins over the link's last segment "abc".
  EXPECT_EQ(first.handed_over, std::vector<std::string>{(downloads() / "report.pdf").string()});
  EXPECT_TRUE(read_file(downloads() / "report.pdf") == body);

  // The same link again while report.pdf exists: numbered names, each opened.
  handler.clear();
  Outcome second = run_download(address);
  handler.clear();
  Outcome third = run_download(address);
  EXPECT_EQ(second.handed_over,
            std::vector<std::string>{(downloads() / "report (2).pdf").string()});
  EXPECT_EQ(third.handed_over, std::vector<std::string>{(downloads() / "report (3).pdf").string()});
  // Sorted order puts the numbered names first, because a space (0x20) sorts before a dot (0x2E).
  EXPECT_EQ(downloaded_names(),
            (std::vector<std::string>{"report (2).pdf", "report (3).pdf", "report.pdf"}));
  EXPECT_TRUE(read_file(downloads() / "report (3).pdf") == body);
}

// The extension is matched regardless of case, and the saved name keeps the server's case.
TEST_F(DownloadTest, UpperCaseExtensionIsOpened) {
  testing::TestHttpServer server;
  serve_file(server, "%PDF-1.4", R"(attachment; filename="REPORT.PDF")");
  Outcome outcome = run_download(server.url("/api/files/abc?sig=secret"));
  EXPECT_EQ(outcome.standard_error, "");
  EXPECT_EQ(outcome.handed_over, std::vector<std::string>{(downloads() / "REPORT.PDF").string()});
}

TEST_F(DownloadTest, InvalidUtf8InTheHeaderBecomesReplacementCharacters) {
  // A raw socket writes the header bytes exactly as given, including the byte 0xFF and a lead byte
  // 0xC3 with no continuation.
  testing::RawTcpServer server([](int socket) {
    testing::read_request_head(socket);
    std::string response =
        "HTTP/1.1 200 OK\r\nContent-Length: 4\r\nContent-Disposition: attachment; "
        "filename=\"r\xFF\xC3port.pdf\"\r\n"
        "Connection: close\r\n\r\nbody";
    ::send(socket, response.data(), response.size(), MSG_NOSIGNAL);
    ::close(socket);
  });
  Outcome outcome = run_download(server.url("/api/files/abc?sig=secret"));
  // Each invalid byte becomes its own U+FFFD, so two bad bytes give two replacement characters.
  const std::filesystem::path saved = downloads() / "r\uFFFD\uFFFDport.pdf";
  EXPECT_EQ(outcome.standard_error, "");
  EXPECT_EQ(outcome.handed_over, std::vector<std::string>{saved.string()});
  EXPECT_EQ(read_file(saved), "body");
}

TEST_F(DownloadTest, OtherFilesAreRevealedInTheirFolder) {
  testing::TestHttpServer server;
  serve_file(server, "\x01\x02\x03", "");
  Outcome outcome = run_download(server.url("/api/files/data.bin?sig=secret"));
  // No file manager on the session bus: the folder itself is opened.
  EXPECT_EQ(outcome.standard_error, "");
  EXPECT_EQ(outcome.handed_over, std::vector<std::string>{downloads().string()});
  EXPECT_EQ(read_file(downloads() / "data.bin"), "\x01\x02\x03");
}

// A file type with no default application is not a failure: nothing is printed and the folder is
// revealed instead.
TEST_F(DownloadTest, FileWithoutDefaultApplicationIsRevealedSilently) {
  testing::TestHttpServer server;
  serve_file(server, "not really an image", R"(attachment; filename="photo.heic")");
  Outcome outcome = run_download(server.url("/api/files/abc?sig=secret"));
  EXPECT_EQ(outcome.standard_error, "");
  EXPECT_EQ(outcome.handed_over, std::vector<std::string>{downloads().string()});
  EXPECT_TRUE(std::filesystem::exists(downloads() / "photo.heic"));
}

TEST_F(DownloadTest, NameComesFromTheLinkPathAfterRedirects) {
  testing::TestHttpServer server;
  // The unescaped first dot in the pattern also matches the space decoded from %20; the redirect
  // target's path has no extension, so the saved name must come from the requested link,
  // percent-decoded.
  server.server().Get(R"(/api/files/abc.def\.docx)",
                      [](const httplib::Request&, httplib::Response& response) {
                        response.set_redirect("/storage/blob-1?token=t");
                      });
  server.server().Get("/storage/blob-1", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("document", "application/octet-stream");
  });
  server.start();
  Outcome outcome = run_download(server.url("/api/files/abc%20def.docx?sig=secret"));
  EXPECT_EQ(outcome.standard_error, "");
  EXPECT_EQ(read_file(downloads() / "abc def.docx"), "document");
}

TEST_F(DownloadTest, HttpsThroughSslCertFile) {
  // The download succeeds only if the program trusts the fixture's certificate, which the test
  // name ties to SSL_CERT_FILE.
  testing::TestHttpServer server(certificate);
  serve_file(server, "secure bytes", R"(attachment; filename="statement.pdf")");
  Outcome outcome = run_download(server.url("/api/files/abc?sig=secret"));
  EXPECT_EQ(outcome.standard_error, "");
  EXPECT_EQ(read_file(downloads() / "statement.pdf"), "secure bytes");
}

TEST_F(DownloadTest, ErrorStatusOpensTheBrowser) {
  testing::TestHttpServer server;
  server.server().Get(
      R"(/api/files/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
        // The status is taken from the path, so one route serves every case; the filename header
        // and body show that an error response is never saved.
        response.status = std::stoi(request.matches[1]);
        response.set_header("Content-Disposition", R"(attachment; filename="error.pdf")");
        response.set_content("no", "text/plain");
      });
  server.start();
  for (const auto& [status, text] : {std::pair{403, "client error (403 Forbidden)"},
                                     std::pair{500, "server error (500 Internal Server Error)"}}) {
    SCOPED_TRACE(status);
    handler.clear();
    const std::string path = "/api/files/" + std::to_string(status);
    Outcome outcome = run_download(server.url(path + "?expires=1&sig=secret"));
    EXPECT_EQ(outcome.standard_error,
              failure_prefix + "HTTP status " + text + " for url (" + server.url(path) + ")\n");
    expect_browser_fallback(outcome, server.url(path + "?expires=1&sig=secret"), "HTTP status ");
    EXPECT_EQ(downloaded_names(), std::vector<std::string>{});
  }
}

TEST_F(DownloadTest, RefusedConnectionOpensTheBrowser) {
  // closed_port() gives a port with no listener, so the connection is refused at once.
  const std::string address =
      "http://127.0.0.1:" + std::to_string(testing::closed_port()) + "/api/files/abc?sig=secret";
  Outcome outcome = run_download(address);
  expect_browser_fallback(outcome, address, "error sending request for url (");
}

TEST_F(DownloadTest, FailureLineKeepsItsTextWhateverTheQuery) {
  // Short queries whose text also occurs in the line's words.
  for (const std::string query : {"e", "r", "0", "sig"}) {
    SCOPED_TRACE(query);
    handler.clear();
    const std::string base =
        "http://127.0.0.1:" + std::to_string(testing::closed_port()) + "/api/files/abc";
    // Dropping the query by searching for its text in the finished line would damage words such as
    // "error" or "sending"; the expected start includes the whole base address and ": ", so any
    // such damage fails.
    Outcome outcome = run_download(base + "?" + query);
    expect_browser_fallback(outcome, base + "?" + query,
                            "error sending request for url (" + base + "): ");
  }
}

// The line shows the address without its user information, query and
// fragment, whatever characters they hold; the browser gets it whole.
TEST_F(DownloadTest, FailureLineShowsTheAddressWithoutItsSecrets) {
  testing::TestHttpServer server;
  server.server().Get("/api/files/d", [](const httplib::Request&, httplib::Response& response) {
    // A bare 403 with no body is enough to force the fallback.
    response.status = 403;
  });
  server.start();
  struct Case {
    std::string user_information;
    std::string query_and_fragment;
  };
  // The cases hold quotes, backslashes, a tab, a control byte, '@' in user information and '#' or
  // '?' inside the fragment, so the address cannot be cut at one searched-for character.
  const Case cases[] = {
      {"user:pa\"ss@", ""},
      {"user:se\tcret@", "?sig=a\\b\"c"},
      {"", "?sig=s#token=\x01secret"},
      {"", "?v=2#token=SECRET123?v=2"},
      {"token@", "#k\\ey=\"v\""},
  };
  for (const Case& c : cases) {
    const std::string address = "http://" + c.user_information +
                                "127.0.0.1:" + std::to_string(server.port()) + "/api/files/d" +
                                c.query_and_fragment;
    // printable_line keeps the control bytes in these addresses out of the test's own output.
    SCOPED_TRACE(printable_line(address));
    handler.clear();
    Outcome outcome = run_download(address);
    EXPECT_EQ(outcome.standard_error, failure_prefix +
                                          "HTTP status client error (403 Forbidden) for url (" +
                                          server.url("/api/files/d") + ")\n");
    // The expected hand-over is the address parsed and printed again, so it matches what the
    // program hands over after its own parsing.
    EXPECT_EQ(outcome.handed_over,
              std::vector<std::string>{std::string(url_text(*parse_url(address)))});
  }
}

TEST_F(DownloadTest, ServerThatAcceptsNoConnectionOpensTheBrowser) {
  testing::SilentListener listener;
  const std::string address = listener.url("/api/files/abc?sig=secret");
  DownloadSettings settings;
  // The short connect time-out makes a listener that never accepts fail in a fraction of a second.
  settings.connect_timeout = 300ms;
  settings.read_timeout = 5s;  // bounds the test should a connection get through
  Outcome outcome = run_download(address, settings);
  expect_browser_fallback(
      outcome, address, "error sending request for url (" + listener.url("/api/files/abc") + "): ");
}

TEST_F(DownloadTest, ConnectionResetMidBodyRemovesThePartialFile) {
  testing::RawTcpServer server([](int socket) {
    testing::read_request_head(socket);
    // The header announces 10485760 bytes (10 MiB) but only 64 KiB follow, so the body is cut
    // mid-stream.
    std::string head =
        "HTTP/1.1 200 OK\r\nContent-Length: 10485760\r\nContent-Disposition: attachment; "
        "filename=\"cut.pdf\"\r\n\r\n" +
        std::string(64 << 10, 'c');
    ::send(socket, head.data(), head.size(), MSG_NOSIGNAL);
    // Waiting for cut.pdf makes the reset land after the partial file exists, so the test shows
    // that file is removed.
    appears(downloads() / "cut.pdf");
    // SO_LINGER on with a zero time makes close() send a reset instead of an orderly end.
    linger reset{1, 0};
    ::setsockopt(socket, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    ::close(socket);
  });
  const std::string address = server.url("/api/files/abc?sig=secret");
  Outcome outcome = run_download(address);
  expect_browser_fallback(
      outcome, address,
      "error reading the response body for url (" + server.url("/api/files/abc") + "): ");
  EXPECT_EQ(downloaded_names(), std::vector<std::string>{});
}

TEST_F(DownloadTest, StalledBodyRunsIntoTheReadTimeOut) {
  std::atomic<bool> saw_partial = false, release = false;
  const std::filesystem::path partial = downloads() / "slow.pdf";
  testing::TestHttpServer server;
  server.server().Get("/api/files/slow", [&](const httplib::Request&, httplib::Response& response) {
    response.set_header("Content-Disposition", R"(attachment; filename="slow.pdf")");
    // The response announces 4 MiB: a 256 KiB first chunk, then single bytes until slow.pdf
    // exists, then nothing.
    response.set_content_provider(4 << 20, "application/pdf",
                                  [&](size_t offset, size_t, httplib::DataSink& sink) {
                                    if (offset == 0) {
                                      std::string part(256 << 10, 's');
                                      sink.write(part.data(), part.size());
                                      return true;
                                    }
                                    // A byte at a time keeps the read time-out from
                                    // running out until the partial file is there.
                                    for (int i = 0; i < 6000; ++i) {
                                      saw_partial = std::filesystem::exists(partial);
                                      if (saw_partial || !sink.write("s", 1)) break;
                                      std::this_thread::sleep_for(10ms);
                                    }
                                    while (!release) std::this_thread::sleep_for(10ms);
                                    // Returning false ends the provider once release is set.
                                    return false;
                                  });
  });
  server.start();
  const std::string address = server.url("/api/files/slow?sig=secret");
  DownloadSettings settings;
  // With a 500 ms read time-out, the stall after the partial file appears ends the download long
  // before the 4 MiB arrive.
  settings.read_timeout = 500ms;
  Outcome outcome = run_download(address, settings);
  // Release is set only after the download returns, so the stalled handler can finish before the
  // server is destroyed.
  release = true;
  EXPECT_TRUE(saw_partial);
  expect_browser_fallback(outcome, address, "error reading the response body for url (");
  EXPECT_EQ(downloaded_names(), std::vector<std::string>{});
}

TEST_F(DownloadTest, FailedWriteRemovesThePartialFile) {
  testing::TestHttpServer server;
  serve_file(server, pattern(2 << 20), R"(attachment; filename="big.pdf")");
  const std::string address = server.url("/api/files/abc?sig=secret");

  // A file-size limit makes writes fail as on a full disk.
  rlimit saved{};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  // With SIGXFSZ ignored, exceeding the size limit makes the write return an error instead of
  // ending the test process.
  auto previous_handler = ::signal(SIGXFSZ, SIG_IGN);
  rlimit limited = saved;
  // A 256 KiB limit against a 2 MiB body makes the program's writes fail partway.
  limited.rlim_cur = 256 << 10;
  ::setrlimit(RLIMIT_FSIZE, &limited);
  // The old limit and handler are restored right after the run, so later tests and the fixture's
  // own file work are not limited.
  Outcome outcome = run_download(address);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, previous_handler);

  expect_browser_fallback(outcome, address, "cannot write");
  EXPECT_EQ(downloaded_names(), std::vector<std::string>{});
}

TEST_F(DownloadTest, UnwritableDownloadsFolderOpensTheBrowser) {
  // A plain file where the downloads folder belongs means the folder can neither be created nor
  // written to.
  std::ofstream(downloads()) << "a plain file where the folder should be";
  testing::TestHttpServer server;
  serve_file(server, "x", R"(attachment; filename="report.pdf")");
  const std::string address = server.url("/api/files/abc?sig=secret");
  Outcome outcome = run_download(address);
  expect_browser_fallback(outcome, address, "");
  // The fallback must leave the blocking file in place.
  EXPECT_TRUE(std::filesystem::is_regular_file(downloads()));
}

TEST_F(DownloadTest, AllNamesTakenOpensTheBrowser) {
  // Taking report.pdf and report (2).pdf through report (999).pdf leaves no numbered name, so the
  // download must fail rather than overwrite.
  std::filesystem::create_directories(downloads());
  std::ofstream(downloads() / "report.pdf") << "old";
  for (int n = 2; n <= 999; ++n)
    std::ofstream(downloads() / ("report (" + std::to_string(n) + ").pdf")) << "old";
  testing::TestHttpServer server;
  serve_file(server, "new", R"(attachment; filename="report.pdf")");
  const std::string address = server.url("/api/files/abc?sig=secret");
  Outcome outcome = run_download(address);
  // When no name is free, the error text after the prefix is only the wanted name.
  EXPECT_EQ(outcome.standard_error, failure_prefix + "report.pdf\n");
  expect_browser_fallback(outcome, address, "report.pdf");
  EXPECT_EQ(read_file(downloads() / "report.pdf"), "old");
  EXPECT_EQ(read_file(downloads() / "report (999).pdf"), "old");
}

TEST_F(DownloadTest, ConcurrentDownloadsOfOneLinkGetDistinctFiles) {
  const std::string body = pattern(2 << 20);
  testing::TestHttpServer server;
  // A pool of 32 threads lets all 32 requests be served at once, so the downloads really overlap.
  server.server().new_task_queue = [] { return new httplib::ThreadPool(32); };
  serve_file(server, body, "");
  const std::string address = server.url("/api/files/data.bin?sig=secret");
  Outcome outcome = run_downloads(std::vector<std::string>(32, address));

  EXPECT_EQ(outcome.standard_error, "");
  // Without a disposition each copy is named data.bin from the path; that type is not opened, so
  // the folder is handed over once per download.
  EXPECT_EQ(outcome.handed_over, std::vector<std::string>(32, downloads().string()));
  std::vector<std::string> expected{"data.bin"};
  // Thirty-two downloads claim data.bin, then data (2).bin through data (32).bin, each name
  // exactly once.
  for (int n = 2; n <= 32; ++n) expected.push_back("data (" + std::to_string(n) + ").bin");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(downloaded_names(), expected);
  for (const auto& name : expected) EXPECT_TRUE(read_file(downloads() / name) == body) << name;
}

TEST_F(DownloadTest, ConfiguredDownloadsFolderIsUsed) {
  std::filesystem::path config = std::getenv("XDG_CONFIG_HOME");
  // $HOME in the configured value is expanded, so the file lands in the home folder's "Fetched
  // Files".
  std::ofstream(config / "user-dirs.dirs") << "# written by xdg-user-dirs-update\n"
                                              "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                              "XDG_DOWNLOAD_DIR=\"$HOME/Fetched Files\"\n";
  std::filesystem::create_directories(handler.home() / "Fetched Files");
  testing::TestHttpServer server;
  serve_file(server, "elsewhere", R"(attachment; filename="note.pdf")");
  Outcome outcome = run_download(server.url("/api/files/abc?sig=secret"));
  // The configuration is removed right after the run so later tests use the default folder.
  std::filesystem::remove(config / "user-dirs.dirs");
  std::filesystem::path saved = handler.home() / "Fetched Files" / "note.pdf";
  EXPECT_EQ(outcome.standard_error, "");
  EXPECT_EQ(outcome.handed_over, std::vector<std::string>{saved.string()});
  EXPECT_EQ(read_file(saved), "elsewhere");
  std::filesystem::remove_all(handler.home() / "Fetched Files");
}

TEST_F(DownloadTest, OpenerHandsAddressesToTheirDefaultHandlers) {
  OpenerState opener;
  std::vector<std::thread> callers;
  const std::vector<std::string> addresses = {"https://example.com/a?b=c", "http://example.com/",
                                              "mailto:someone@example.com", "tel:+15550100"};
  for (const auto& address : addresses) {
    // Four callers at once check that concurrent hand-overs are each accepted.
    callers.emplace_back(
        [&opener, address] { EXPECT_TRUE(opener.open_with_system_handler(address)); });
  }
  for (auto& caller : callers) caller.join();
  // An address whose scheme has no handler is refused.
  EXPECT_FALSE(opener.open_with_system_handler("no-such-scheme:thing"));
  // Records are read only after settle(), and both lists are sorted because the threads finish in
  // no fixed order.
  handler.settle();
  std::vector<std::string> handed_over = handler.records();
  std::sort(handed_over.begin(), handed_over.end());
  std::vector<std::string> expected = addresses;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(handed_over, expected);
}

}  // namespace
}  // namespace velmor::download_test
