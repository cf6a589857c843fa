#include <httplib.h>

#include <cstdlib>

#include "tests/downloads/download_fixture.hpp"
#include "tests/support/file_manager_bus.hpp"

namespace velmor::download_test {
namespace {

// A session bus of its own with a file manager that records what it is asked
// to show. The bus starts before the handler's environment makes this process
// a subreaper, so the daemon is no child that settle() would wait for.
class FileManagerEnvironment : public HandlerEnvironment {
 public:
  FileManagerEnvironment() : HandlerEnvironment(true) {}

  void SetUp() override {
    bus.start();
    HandlerEnvironment::SetUp();
    ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);
  }

  void TearDown() override {
    bus.stop();
    HandlerEnvironment::TearDown();
  }

  testing::FileManagerBus bus;
};

auto* const file_manager = static_cast<FileManagerEnvironment*>(
    ::testing::AddGlobalTestEnvironment(new FileManagerEnvironment));

TEST_F(DownloadTest, FileManagerShowsTheFileSelected) {
  file_manager->bus.clear();
  testing::TestHttpServer server;
  server.server().Get("/api/files/data.bin",
                      [](const httplib::Request&, httplib::Response& response) {
                        response.set_content("shown", "application/octet-stream");
                      });
  server.start();
  Outcome outcome = run_download(server.url("/api/files/data.bin?sig=secret"));

  EXPECT_EQ(outcome.standard_error, "");
  EXPECT_EQ(file_manager->bus.calls(),
            std::vector<std::vector<std::string>>{{(downloads() / "data.bin").string()}});
  EXPECT_EQ(outcome.handed_over, std::vector<std::string>{});  // the folder is not opened besides
  EXPECT_EQ(read_file(downloads() / "data.bin"), "shown");
}

}  // namespace
}  // namespace velmor::download_test
