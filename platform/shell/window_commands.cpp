/*
 * Answers read-only window commands from the web page. The "window" component claims only calls
 * whose command is in the query list, picks the target window by the "label" argument or else by
 * the caller's own window, and replies with a JSON value read live from GTK and GDK. Sizes and
 * positions come out in device pixels: GTK's logical values are multiplied by a scale factor. A
 * window without a GDK window yet answers the GDK-based queries with zeros, false or null.
 */
#include <gtk/gtk.h>

#include <string>

#include "platform/shell/core_commands.hpp"
#include "platform/shell/shell_state.hpp"

namespace velmor {

namespace {

// Callers pass values that are already scaled.
JsonValue size_value(int width, int height) {
  return JsonValue{{"width", width}, {"height", height}};
}
JsonValue position_value(int x, int y) { return JsonValue{{"x", x}, {"y", y}}; }

// JSON null when there is no monitor. Geometry and work area are logical pixels, each multiplied
// by the monitor's own scale factor, so a 1920x1080 area at scale 2 is reported as 3840x2160.
JsonValue monitor_value(GdkMonitor* monitor) {
  if (monitor == nullptr) return JsonValue(nullptr);
  int scale = gdk_monitor_get_scale_factor(monitor);
  GdkRectangle area{};
  GdkRectangle work{};
  gdk_monitor_get_geometry(monitor, &area);
  gdk_monitor_get_workarea(monitor, &work);
  const char* model = gdk_monitor_get_model(monitor);
  // A monitor without a model name gets a null "name".
  return JsonValue{{"name", model != nullptr ? JsonValue(model) : JsonValue(nullptr)},
                   {"size", size_value(area.width * scale, area.height * scale)},
                   {"position", position_value(area.x * scale, area.y * scale)},
                   {"workArea",
                    {{"size", size_value(work.width * scale, work.height * scale)},
                     {"position", position_value(work.x * scale, work.y * scale)}}},
                   {"scaleFactor", scale}};
}

// Dark when the settings ask for the dark variant or the theme name ends in "-dark", as
// "Adwaita-dark" does; g_autofree frees the name string that g_object_get hands back.
bool is_dark_theme() {
  GtkSettings* settings = gtk_settings_get_default();
  gboolean prefer_dark = FALSE;
  g_autofree gchar* theme = nullptr;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name",
               &theme, nullptr);
  return prefer_dark || (theme != nullptr && g_str_has_suffix(theme, "-dark"));
}

// Sizes and positions here use the window's scale factor, not a monitor's.
Result<JsonValue> window_query(std::string_view command, ShellState& state, GtkWindow* window) {
  GtkWidget* widget = GTK_WIDGET(window);
  GdkWindow* gdk = gtk_widget_get_window(widget);
  GdkDisplay* display = gtk_widget_get_display(widget);
  int scale = gtk_widget_get_scale_factor(widget);
  // With no GDK window every state flag reads as unset, so the flag queries answer false.
  GdkWindowState flags =
      gdk != nullptr ? gdk_window_get_state(gdk) : static_cast<GdkWindowState>(0);

  if (command == "title") {
    const char* title = gtk_window_get_title(window);
    return JsonValue(title != nullptr ? title : "");
  }
  if (command == "scale_factor") return JsonValue(static_cast<double>(scale));
  if (command == "inner_size") {
    GtkAllocation allocation{};
    // The content size is the allocation of the window's single child, which excludes the title
    // bar and frame.
    gtk_widget_get_allocation(gtk_bin_get_child(GTK_BIN(window)), &allocation);
    return size_value(allocation.width * scale, allocation.height * scale);
  }
  if (command == "outer_size") {
    if (gdk == nullptr) return size_value(0, 0);
    GdkRectangle frame{};
    // Frame extents include the window manager's decorations, so outer size and position cover the
    // whole frame.
    gdk_window_get_frame_extents(gdk, &frame);
    return size_value(frame.width * scale, frame.height * scale);
  }
  if (command == "inner_position") {
    int x = 0;
    int y = 0;
    // The origin is the content area's position on screen; it stays 0,0 without a GDK window.
    if (gdk != nullptr) gdk_window_get_origin(gdk, &x, &y);
    return position_value(x * scale, y * scale);
  }
  if (command == "outer_position") {
    if (gdk == nullptr) return position_value(0, 0);
    GdkRectangle frame{};
    gdk_window_get_frame_extents(gdk, &frame);
    return position_value(frame.x * scale, frame.y * scale);
  }
  if (command == "is_fullscreen") return JsonValue((flags & GDK_WINDOW_STATE_FULLSCREEN) != 0);
  if (command == "is_minimized") return JsonValue((flags & GDK_WINDOW_STATE_ICONIFIED) != 0);
  if (command == "is_maximized") return JsonValue(gtk_window_is_maximized(window) != FALSE);
  if (command == "is_focused") return JsonValue(gtk_window_has_toplevel_focus(window) != FALSE);
  if (command == "is_decorated") return JsonValue(gtk_window_get_decorated(window) != FALSE);
  if (command == "is_resizable") return JsonValue(gtk_window_get_resizable(window) != FALSE);
  if (command == "is_closable") return JsonValue(gtk_window_get_deletable(window) != FALSE);
  if (command == "is_maximizable") return JsonValue(gtk_window_get_resizable(window) != FALSE);
  if (command == "is_minimizable") return JsonValue(true);
  if (command == "is_visible") return JsonValue(gtk_widget_get_visible(widget) != FALSE);
  if (command == "is_enabled") return JsonValue(gtk_widget_get_sensitive(widget) != FALSE);
  if (command == "is_always_on_top") return JsonValue((flags & GDK_WINDOW_STATE_ABOVE) != 0);
  if (command == "theme") return JsonValue(is_dark_theme() ? "dark" : "light");
  if (command == "current_monitor") {
    // Null without a GDK window; otherwise the monitor GDK assigns to the window.
    return monitor_value(gdk != nullptr ? gdk_display_get_monitor_at_window(display, gdk)
                                        : nullptr);
  }
  if (command == "primary_monitor") return monitor_value(gdk_display_get_primary_monitor(display));
  if (command == "available_monitors") {
    JsonValue list = JsonValue::array();
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
      list.push_back(monitor_value(gdk_display_get_monitor(display, i)));
    }
    return list;
  }
  if (command == "cursor_position") {
    int x = 0;
    int y = 0;
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    // Pointer position on screen from the default seat, scaled by this window's factor rather than
    // the monitor's.
    gdk_device_get_position(pointer, nullptr, &x, &y);
    return position_value(x * scale, y * scale);
  }
  if (command == "get_all_windows") {
    JsonValue labels = JsonValue::array();
    // Labels in the iteration order of state.windows.
    for (const auto& [label, entry] : state.windows) labels.push_back(label);
    return labels;
  }
  // Reached only for a name that has no branch above; every name in is_window_query's list has
  // one.
  return ErrorValue("unknown window query");
}

// Linear search over the 24 names that handle accepts; a name added here without a branch in
// window_query answers "unknown window query".
bool is_window_query(std::string_view command) {
  static constexpr std::string_view queries[] = {
      "title",           "scale_factor",       "inner_size",      "outer_size",
      "inner_position",  "outer_position",     "is_fullscreen",   "is_minimized",
      "is_maximized",    "is_focused",         "is_decorated",    "is_resizable",
      "is_closable",     "is_maximizable",     "is_minimizable",  "is_visible",
      "is_enabled",      "is_always_on_top",   "theme",           "current_monitor",
      "primary_monitor", "available_monitors", "cursor_position", "get_all_windows"};
  for (auto query : queries) {
    if (command == query) return true;
  }
  return false;
}

class WindowCommands : public Component {
 public:
  std::string_view name() const override { return "window"; }
  Status initialize(const ApplicationHandle&, const JsonValue*) override { return {}; }

  // False leaves commands outside the list to other components; true means a reply was sent,
  // including "window not found". A "label" that is not a string falls back to the caller's
  // window.
  bool handle(const ApplicationHandle& app, const ComponentCall& call,
              ComponentReply reply) override {
    if (!is_window_query(call.command)) return false;
    auto state = shell_state(app);
    const JsonValue* label = json_member(call.args, "label");
    std::string wanted =
        label != nullptr && label->is_string() ? label->get<std::string>() : call.window_label;
    ShellWindow* window = state->find_window(wanted);
    if (window == nullptr) {
      reply(ErrorValue("window not found: " + wanted));
      return true;
    }
    reply(window_query(call.command, *state, GTK_WINDOW(window->window)));
    return true;
  }
};

}  // namespace

std::unique_ptr<Component> make_window_commands() { return std::make_unique<WindowCommands>(); }

}  // namespace velmor
