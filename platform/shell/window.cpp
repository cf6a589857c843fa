/*
 * Turns WindowRecords into GTK toplevel windows, each holding one web view.
 * pending_window_from_record checks that the label is free and the address parses. build_window
 * compiles any navigation filter, repeats both checks, applies the record's geometry, flags and
 * web settings, and registers the ShellWindow under its label. It then loads the address and shows
 * the window as asked. A destroy handler forgets the label's events and its map entry, and quits
 * the main loop when no window remains.
 */
#include "platform/shell/window.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "config/app_context.hpp"
#include "platform/shell/navigation_filter.hpp"
#include "platform/shell/shell_state.hpp"
#include "platform/shell/web_view.hpp"

namespace velmor {

namespace {

Result<ParsedUrl> window_address(const ConfigRecord& config, const WindowUrl& url) {
  // External addresses are parsed as they stand; all others resolve against the frontend address.
  if (url.kind == WindowUrl::Kind::external) return parse_url(url.value);
  return parse_url(url.value, config.frontend_url);
}

// The record's geometry and flags, as far as GTK can honour them. hiddenTitle
// and titleBarStyle are not read: the title shows in the standard title bar.
void apply_record(GtkWindow* window, const WindowRecord& record, const AppContext& context) {
  gtk_window_set_title(window, record.title.c_str());
  gtk_window_set_default_size(window, static_cast<int>(record.width),
                              static_cast<int>(record.height));
  // Hints are set only when some limit exists, so an unconstrained window keeps GTK's defaults.
  if (record.minWidth || record.minHeight || record.maxWidth || record.maxHeight) {
    GdkGeometry geometry{};
    int hints = 0;
    if (record.minWidth || record.minHeight) {
      // A missing side of the minimum becomes 0, so only the given side constrains.
      geometry.min_width = static_cast<int>(record.minWidth.value_or(0));
      geometry.min_height = static_cast<int>(record.minHeight.value_or(0));
      hints |= GDK_HINT_MIN_SIZE;
    }
    if (record.maxWidth || record.maxHeight) {
      // A missing side of the maximum becomes G_MAXSHORT: maxWidth 800 alone gives 800 by 32767.
      geometry.max_width = static_cast<int>(record.maxWidth.value_or(G_MAXSHORT));
      geometry.max_height = static_cast<int>(record.maxHeight.value_or(G_MAXSHORT));
      hints |= GDK_HINT_MAX_SIZE;
    }
    gtk_window_set_geometry_hints(window, nullptr, &geometry, static_cast<GdkWindowHints>(hints));
  }
  // An explicit position needs both x and y. Centering applies only when no full position is
  // given.
  if (record.x && record.y) {
    gtk_window_move(window, static_cast<int>(*record.x), static_cast<int>(*record.y));
  } else if (record.center) {
    gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  }
  gtk_window_set_resizable(window, record.resizable);
  gtk_window_set_deletable(window, record.closable);
  gtk_window_set_decorated(window, record.decorations);
  gtk_window_set_keep_above(window, record.alwaysOnTop);
  gtk_window_set_keep_below(window, record.alwaysOnBottom);
  gtk_window_set_skip_taskbar_hint(window, record.skipTaskbar);
  gtk_window_set_accept_focus(window, record.focusable);
  gtk_window_set_focus_on_map(window, record.focus);
  if (record.visibleOnAllWorkspaces) gtk_window_stick(window);
  if (record.maximized) gtk_window_maximize(window);
  if (record.fullscreen) gtk_window_fullscreen(window);
  if (context.default_icon) gtk_window_set_icon(window, context.default_icon->pixbuf());
}

void apply_web_settings(WebKitWebView* view, const WindowRecord& record) {
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  if (record.userAgent) webkit_settings_set_user_agent(settings, record.userAgent->c_str());
  webkit_settings_set_enable_javascript(settings, !record.javascriptDisabled);
  if (record.devtools) webkit_settings_set_enable_developer_extras(settings, *record.devtools);
  if (record.backgroundColor) {
    const auto& c = *record.backgroundColor;
    // Channels run 0 to 255 and GdkRGBA wants 0 to 1, so 128 becomes about 0.502.
    GdkRGBA rgba{c.red / 255.0, c.green / 255.0, c.blue / 255.0, c.alpha / 255.0};
    webkit_web_view_set_background_color(view, &rgba);
  }
}

// Runs on the window's destroy signal. The pair it reads is owned by the connection and deleted
// with it.
void forget_window(GtkWidget*, gpointer data) {
  auto* key = static_cast<std::pair<ApplicationHandle, std::string>*>(data);
  auto state = shell_state(key->first);
  state->events.forget_webview(key->second);
  state->windows.erase(key->second);
  // Closing the last window ends gtk_main, and run_shell then exits.
  if (state->windows.empty()) gtk_main_quit();
}

}  // namespace

Result<PendingWindow> pending_window_from_record(const ApplicationHandle& app,
                                                 const WindowRecord& record) {
  auto state = shell_state(app);
  // An early check only; build_window repeats it, since labels may be taken in between.
  if (state->find_window(record.label) != nullptr) {
    return ErrorValue("a window with the label \"" + record.label + "\" already exists");
  }
  auto address = window_address(state->context->config, record.url);
  if (!address) return address.error().with_prefix("window \"" + record.label + "\": ");
  // The record is copied into a shared pointer, so the pending window does not depend on the
  // caller's record.
  PendingWindow pending{app,     record.label, std::make_shared<const WindowRecord>(record),
                        nullptr, nullptr,      {}};
  return pending;
}

void set_new_window_handler(PendingWindow& window, NewWindowCallback handler) {
  window.on_new_window = std::move(handler);
}

void set_navigation_handler(PendingWindow& window, NavigationCallback handler, GuardedHosts hosts) {
  window.on_navigation = std::move(handler);
  window.guarded_hosts = std::move(hosts);
}

Result<WindowRef> build_window(PendingWindow pending) {
  const WindowRecord& record = *pending.record;
  // First: compiling runs the main loop, and the checks below must hold after it.
  NavigationFilter filter;
  if (pending.on_navigation) {
    auto compiled = compile_navigation_filter(pending.guarded_hosts);
    if (!compiled) return compiled.error().with_prefix("window \"" + record.label + "\": ");
    filter = std::move(*compiled);
  }
  auto state = shell_state(pending.app);
  // Checked only after compiling, because the main loop may have built a window with this label
  // meanwhile.
  if (state->find_window(record.label) != nullptr) {
    return ErrorValue("a window with the label \"" + record.label + "\" already exists");
  }
  auto address = window_address(state->context->config, record.url);
  if (!address) return address.error().with_prefix("window \"" + record.label + "\": ");

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  apply_record(GTK_WINDOW(window), record, *state->context);
  WebKitWebView* view = make_web_view(
      pending.app, WebViewSetup{record.label, record.incognito, std::move(pending.on_new_window),
                                std::move(pending.on_navigation), std::move(filter)});
  apply_web_settings(view, record);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));

  // Registered before the destroy handler is connected, so forget_window always finds the entry it
  // erases.
  state->windows[record.label] = ShellWindow{record.label, window, view};
  g_signal_connect_data(
      window, "destroy", G_CALLBACK(forget_window),
      new std::pair<ApplicationHandle, std::string>(pending.app, record.label),
      [](gpointer data, GClosure*) {
        delete static_cast<std::pair<ApplicationHandle, std::string>*>(data);
      },
      static_cast<GConnectFlags>(0));

  webkit_web_view_load_uri(view, std::string(url_text(*address)).c_str());
  // A hidden window still gets its web view shown, so showing the window later displays the page.
  if (record.visible)
    gtk_widget_show_all(window);
  else
    gtk_widget_show(GTK_WIDGET(view));
  // Focus is only requested for a visible window.
  if (record.focus && record.visible) gtk_window_present(GTK_WINDOW(window));
  return WindowRef{record.label};
}

}  // namespace velmor
