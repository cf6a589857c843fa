// Restart chosen, but the installer does not start: the program goes on, and
// so must the key-value store that was flushed for the planned end.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/components/store/store_component.hpp"
#include "src/updater/update_cycle.hpp"
#include "tests/components/component_call.hpp"
#include "tests/updater/update_cycle_fixture.hpp"

namespace velmor {
namespace {

namespace fs = std::filesystem;

class FailedInstall : public test::UpdateCycleFixture {};

// A store component as the shell keeps it: never destroyed.
Component& store_component(const ApplicationHandle& app, const fs::path& folder) {
  StoreSettings settings;
  settings.folder = folder;
  auto* store = make_store_component(std::move(settings)).release();
  if (!store->initialize(app, nullptr)) std::_Exit(4);
  return *store;
}

void set_true(Component& store, const ApplicationHandle& app, const char* key) {
  auto reply = testing::call_component(store, app, "set",
                                       {{"path", "state.json"}, {"key", key}, {"value", true}});
  if (!reply || !*reply) std::_Exit(5);
}

// The child process makes its own task runtime and ends the way the shell
// does after its main loop: std::exit(0).
TEST_F(FailedInstall, StoreChangesAfterwardsReachTheDiskAtTheNormalExit) {
  answer_ = test::PromptAnswer::accept;
  server_.start();
  publish("1.3.0", "MZ but not a program of this system");
  const fs::path stores = folder_.path() / "stores";

  const pid_t child = fork();
  if (child == 0) {
    const ApplicationHandle app = make_app();
    Component& store = store_component(app, stores);
    set_true(store, app, "before");
    const Status status = test::run_task(app.runtime(), check_and_prompt(app));
    test::write_file(folder_.path() / "cycle-result",
                     status.ok() ? "returned" : status.error().message());
    set_true(store, app, "after");
    std::exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(test::read_file(folder_.path() / "cycle-result"),
            "An attempt was made to load a program with an incorrect format.");
  EXPECT_EQ(JsonValue::parse(test::read_file(stores / "state.json"), nullptr, false),
            JsonValue({{"before", true}, {"after", true}}));
}

}  // namespace
}  // namespace velmor
