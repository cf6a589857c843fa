/*
 * Builds and runs the GTK and WebKit desktop shell around an ApplicationHandle. build_shell
 * initialises GTK, registers a ShellState on the handle, and initialises each added component from
 * its plugins section. It then initialises the core command groups and creates the persistent web
 * context that loads the bridge module. run_shell moves the Shell to the heap and queues
 * start_windows as an idle callback, so the windows and the setup hook run inside gtk_main. It
 * also routes termination signals to a handler that destroys every window. Every step reaches the
 * same state through shell_state(app).
 */
#include "platform/shell/shell.hpp"

#include <glib-unix.h>
#include <gtk/gtk.h>

#include <csignal>
#include <cstdlib>
#include <vector>

#include "config/app_context.hpp"
#include "platform/core/printable_line.hpp"
#include "platform/runtime/task.hpp"
#include "platform/shell/bridge_module_folder.hpp"
#include "platform/shell/core_commands.hpp"
#include "platform/shell/display_loss.hpp"
#include "platform/shell/message_box_dialog.hpp"
#include "platform/shell/shell_state.hpp"
#include "platform/shell/website_data.hpp"
#include "platform/shell/window.hpp"

namespace velmor {

namespace {

// The components' page scripts in their fixed order; each only for a
// registered component.
constexpr std::pair<PageScript, std::string_view> component_scripts[] = {
    {PageScript::deep_link, "deep-link"}, {PageScript::dialog, "dialog"},
    {PageScript::opener, "opener"},       {PageScript::os, "os"},
    {PageScript::store, "store"},         {PageScript::updater, "updater"},
};

std::vector<std::string> collect_page_scripts(
    const AppContext& context, const std::vector<std::shared_ptr<Component>>& components) {
  // A linear search by name over the registered components, so a name counts if any component
  // reports it.
  auto registered = [&](std::string_view name) {
    for (const auto& component : components) {
      if (component->name() == name) return true;
    }
    return false;
  };
  // The core script always comes first. With "store" and "dialog" registered in that order, the
  // list is core, dialog, store, since the table's order wins over registration order. Each
  // component's own init scripts follow, in registration order.
  std::vector<std::string> scripts{page_script(context.page_scripts, PageScript::core)};
  for (const auto& [which, name] : component_scripts) {
    if (registered(name)) scripts.push_back(page_script(context.page_scripts, which));
  }
  for (const auto& component : components) {
    for (auto& script : component->init_scripts()) scripts.push_back(std::move(script));
  }
  return scripts;
}

// Runs once from the idle queue, after gtk_main has started. Windows are built in window_list
// order and the setup hook runs only after all of them.
gboolean start_windows(gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  auto state = shell_state(shell->app);
  for (const auto& record : state->context->config.window_list) {
    if (!record.create) continue;
    auto pending = pending_window_from_record(shell->app, record);
    // A failed pending window becomes a failed build, so both failures share one exit path.
    auto built = pending ? build_window(std::move(*pending)) : Result<WindowRef>(pending.error());
    // Any failure ends the process at once with status 1. Windows built before it are not closed
    // first.
    if (!built) {
      print_error_line("Failed to setup app: " + built.error().message());
      std::exit(1);
    }
  }
  if (shell->setup) {
    auto status = shell->setup(shell->app);
    if (!status) {
      print_error_line("Failed to setup app: " + status.error().message());
      std::exit(1);
    }
  }
  // G_SOURCE_REMOVE drops the idle source, so windows are never built twice.
  return G_SOURCE_REMOVE;
}

// The end of the session (SIGTERM at logout or shutdown, SIGHUP) and SIGINT
// close the windows as the user does, so that the process leaves the same way.
gboolean close_windows_on_signal(gpointer data) {
  // Pointers are copied out first because each destroy runs forget_window, which erases from
  // state->windows while it would still be iterated.
  auto state = shell_state(static_cast<Shell*>(data)->app);
  std::vector<GtkWidget*> windows;
  for (const auto& [label, window] : state->windows) windows.push_back(window.window);
  for (GtkWidget* window : windows) gtk_widget_destroy(window);  // the last one quits
  // With no windows there is no destroy handler to quit the loop, so quitting happens here.
  if (windows.empty()) gtk_main_quit();
  // The source stays installed, so a repeated signal runs this again.
  return G_SOURCE_CONTINUE;
}

}  // namespace

ShellBuilder shell_builder_new() { return ShellBuilder{}; }

void add_component(ShellBuilder& builder, std::unique_ptr<Component> component) {
  builder.components.push_back(std::move(component));
}

void set_setup_hook(ShellBuilder& builder, SetupCallback hook) { builder.setup = std::move(hook); }

Result<Shell> build_shell(ShellBuilder builder, std::shared_ptr<const AppContext> context,
                          std::vector<std::string> arguments) {
  // The window class that the desktop entry names.
  g_set_prgname("velmor");
  g_set_application_name(context->config.product_name.c_str());
  // GTK gets no command line here; failure to initialise means no display could be opened.
  if (!gtk_init_check(nullptr, nullptr)) return ErrorValue("cannot open the display");

  auto state = std::make_shared<ShellState>();
  state->context = context;
  ApplicationHandle app =
      ApplicationHandle::create(ApplicationSetup{context, nullptr, std::move(arguments), {}});
  // The state is registered before any component initialises, so components can already reach it
  // through shell_state.
  app.manage(state);
  clean_up_on_display_loss(app);

  // Components initialise in the order they were added. The first error is returned and the
  // components after it are never initialised.
  for (auto& component : builder.components) {
    const JsonValue* section = plugin_section(context->config.plugins, component->name());
    auto status = component->initialize(app, section);
    if (!status) return status.error();
    state->components.push_back(std::move(component));
  }
  // Collected before the core command groups are appended, so their init scripts never reach
  // page_scripts.
  state->page_scripts = collect_page_scripts(*context, state->components);
  // Core command groups get no plugins section.
  for (auto& group : make_core_commands()) {
    auto status = group->initialize(app, nullptr);
    if (!status) return status.error();
    state->components.push_back(std::move(group));
  }
  // The presenter is installed only when a component has registered MessageBoxState.
  if (auto boxes = app.component_state<MessageBoxState>())
    boxes->set_presenter(present_message_box_dialog);

  auto module_folder = find_bridge_module_folder();
  if (!module_folder) return module_folder.error();
  state->bridge_module_folder = std::move(*module_folder);
  auto web_context = make_persistent_web_context(context->config.identifier);
  if (!web_context) return web_context.error();
  // The module is loaded into the shared context here. Ephemeral contexts made per web view load
  // it separately.
  load_bridge_module(web_context->get(), state->bridge_module_folder);
  state->web_context = std::move(*web_context);
  return Shell{app, std::move(builder.setup)};
}

void run_shell(Shell shell) {
  // Never freed: start_windows and the signal handlers use it for the rest of the process, which
  // ends through std::exit.
  auto* running = new Shell(std::move(shell));
  g_idle_add_full(G_PRIORITY_DEFAULT, start_windows, running, nullptr);
  for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
    g_unix_signal_add(signal, close_windows_on_signal, running);
  }
  gtk_main();
  // gtk_main returns only after gtk_main_quit. Exiting here keeps the [[noreturn]] promise.
  std::exit(0);
}

}  // namespace velmor
