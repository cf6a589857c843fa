#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include "src/updater/update_cycle.hpp"
#include "tests/updater/update_cycle_fixture.hpp"

namespace velmor {
namespace {

namespace fs = std::filesystem;

std::string zip_with_installer(const fs::path& folder, const std::string& script) {
  const fs::path path = folder / "package.zip";
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_EXCL, &error);
  zip_source_t* source = zip_source_buffer(archive, script.data(), script.size(), 0);
  const zip_int64_t index = zip_file_add(archive, "setup.exe", source, ZIP_FL_ENC_UTF_8);
  zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                   static_cast<zip_uint32_t>(S_IFREG | 0755) << 16);
  zip_close(archive);
  return test::read_file(path);
}

class UpdateAccepted : public test::UpdateCycleFixture {};

// The whole road: check, download, verify, prompt, restart chosen, installer
// started, process ended with code 0. The cycle runs in a child process, which
// makes its own task runtime and HTTP connections.
TEST_F(UpdateAccepted, StartsTheInstallerAndEndsTheProcess) {
  answer_ = test::PromptAnswer::accept;
  const fs::path marker = folder_.path() / "marker";
  server_.start();
  publish("1.3.0", zip_with_installer(folder_.path(), "#!/bin/sh\nprintf '%s\\n' \"$@\"" +
                                                          test::shell_output_to(marker) + "\n"));

  const pid_t child = fork();
  if (child == 0) {
    const ApplicationHandle app = make_app();
    const Status status = test::run_task(app.runtime(), check_and_prompt(app));
    test::write_file(folder_.path() / "cycle-result",
                     status.ok() ? "returned" : status.error().message());
    _exit(3);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << test::read_file(folder_.path() / "cycle-result");
  EXPECT_EQ(test::wait_for_file(marker), "/P\n/UPDATE\n/R\n/ARGS\n--minimized\n");
}

}  // namespace
}  // namespace velmor
