/*
 * Builds every configured window in order. Each pending window gets a new-window handler and, when
 * the navigation section is present, a navigation handler plus its guarded hosts. The first error
 * from any step stops setup, and the update loop is spawned only after every window is built.
 */
#include "src/lib/setup_windows.hpp"

#include <optional>

#include "config/app_context.hpp"
#include "platform/runtime/task.hpp"
#include "platform/shell/window.hpp"
#include "src/lib/new_window.hpp"
#include "src/navigation/navigation_handler.hpp"
#include "src/navigation/navigation_section.hpp"
#include "src/updater/update_loop.hpp"

namespace velmor {

Status setup_windows(const SetupHook& hook, const ApplicationHandle& app) {
  const ConfigRecord& config = app.context()->config;
  for (const WindowRecord& record : config.window_list) {
    auto pending = pending_window_from_record(app, record);
    if (!pending) return pending.error();

    std::optional<NavigationGuard> guard;
    // The guard is rebuilt from the same section for each window because each window's handler
    // takes its own guard by move.
    if (const JsonValue* section = plugin_section(config.plugins, kNavigationSectionName)) {
      auto built = navigation_guard_from_section(*section);
      if (!built) return built.error();
      guard = std::move(*built);
    }

    set_new_window_handler(*pending, [handler = NewWindowHandler{clone_application_handle(app)}](
                                         ParsedUrl url, NewWindowDetails details) {
      return handle_new_window(handler, std::move(url), std::move(details));
    });
    if (guard) {
      // The hosts are taken before the lambda capture below moves *guard into the handler.
      GuardedHosts hosts = guarded_hosts(*guard);
      set_navigation_handler(
          *pending,
          [handler = NavigationHandler{clone_application_handle(app), std::move(*guard)}](
              const ParsedUrl& url) { return navigation_guard_allows(handler, url); },
          std::move(hosts));
    }

    auto window = build_window(std::move(*pending));
    if (!window) return window.error();
  }

  // Reached only when every window was built, so a failed setup never starts the update loop.
  if (hook.updater_enabled)
    spawn_task(app.runtime(), run_update_loop(clone_application_handle(app)));
  return {};
}

}  // namespace velmor
