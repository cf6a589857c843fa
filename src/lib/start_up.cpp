/*
 * Start-up builds the application context on a dedicated thread, then registers the shell
 * components; the updater and message box are added only when the updater section enables them. It
 * then installs the setup hook, builds the shell and runs its event loop. Every failure before the
 * loop prints one line on standard error and exits with 101.
 */
#include "src/lib/start_up.hpp"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/app_context.hpp"
#include "platform/components/deep_link/deep_link_component.hpp"
#include "platform/components/os_info/os_info_component.hpp"
#include "platform/components/store/store_component.hpp"
#include "platform/core/printable_line.hpp"
#include "platform/message_box/message_box.hpp"
#include "platform/shell/named_thread.hpp"
#include "platform/shell/opener_component.hpp"
#include "platform/shell/shell.hpp"
#include "platform/updater/updater_component.hpp"
#include "src/lib/setup_windows.hpp"
#include "src/lib/updater_enabled.hpp"

namespace velmor {

namespace {

// 8 MiB, that is 8,388,608 bytes.
constexpr std::size_t kContextThreadStack = 8 * 1024 * 1024;
constexpr int kStartUpFailure = 101;

[[noreturn]] void fail(const std::string& line) {
  print_error_line(line);
  std::exit(kStartUpFailure);
}

// Builds the context on a thread with an 8 MiB stack and waits for it.
std::shared_ptr<const AppContext> build_context_on_thread() {
  // Stays empty if the thread body never stored a result; an empty value and an error both fail
  // below.
  std::optional<Result<AppContext>> built;
  auto thread = spawn_named_thread("app-context", kContextThreadStack,
                                   [&built] { built.emplace(build_app_context(AssetTable{})); });
  if (!thread) fail("unable to create thread with 8MiB stack: " + thread.error().message());
  thread->join();
  if (!built || !*built) {
    // A context error prints its own message first, so two lines appear before the exit.
    if (built) print_error_line(built->error().message());
    fail("the application context failed during its creation");
  }
  return std::make_shared<const AppContext>(std::move(**built));
}

}  // namespace

void run(int argc, char** argv) {
  // The application's arguments leave out the program.
  std::vector<std::string> arguments(argv + std::min(argc, 1), argv + argc);
  // Past a file-size limit a write then fails with EFBIG instead of ending the process.
  std::signal(SIGXFSZ, SIG_IGN);
  std::shared_ptr<const AppContext> context = build_context_on_thread();
  // This one decision drives both the component list and the setup hook.
  bool with_updater = updater_enabled(context->config.plugins);

  ShellBuilder builder = shell_builder_new();
  add_component(builder, make_deep_link_component());
  add_component(builder, make_system_info_component());
  add_component(builder, make_store_component());
  add_component(builder, make_opener_component(true));
  if (with_updater) {
    add_component(builder, make_updater_component());
    add_component(builder, make_message_box_component());
  }
  SetupHook hook{with_updater};
  set_setup_hook(builder,
                 [hook](const ApplicationHandle& app) { return setup_windows(hook, app); });

  // The context and arguments are moved into the shell, which owns them from here on.
  auto shell = build_shell(std::move(builder), std::move(context), std::move(arguments));
  if (!shell) fail("error while building the application: " + shell.error().message());
  run_shell(std::move(*shell));
}

}  // namespace velmor
