#include <httplib.h>

#include "tests/downloads/download_fixture.hpp"

namespace velmor::download_test {
namespace {

// No application for folders and no file manager on the session bus.
const auto* const environment = ::testing::AddGlobalTestEnvironment(new HandlerEnvironment(false));

TEST_F(DownloadTest, FailedRevealIsReportedAndOpensNoBrowser) {
  testing::TestHttpServer server;
  server.server().Get("/api/files/data.bin",
                      [](const httplib::Request&, httplib::Response& response) {
                        response.set_content("kept", "application/octet-stream");
                      });
  server.start();
  Outcome outcome = run_download(server.url("/api/files/data.bin?sig=secret"));

  const std::string saved = (downloads() / "data.bin").string();
  EXPECT_TRUE(outcome.standard_error.starts_with("cannot reveal the download " + saved + ": "))
      << outcome.standard_error;
  EXPECT_EQ(std::count(outcome.standard_error.begin(), outcome.standard_error.end(), '\n'), 1);
  EXPECT_EQ(outcome.handed_over, std::vector<std::string>{});
  EXPECT_EQ(read_file(saved), "kept");
}

}  // namespace
}  // namespace velmor::download_test
