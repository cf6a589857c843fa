#pragma once

// The shell's own state, registered on the ApplicationHandle. Everything but
// the immutable members is touched on the main thread only.

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/app/application.hpp"
#include "platform/shell/component.hpp"
#include "platform/shell/event_registry.hpp"
#include "platform/shell/g_owned.hpp"
#include "platform/url/url.hpp"

typedef struct _GtkWidget GtkWidget;
typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitWebView WebKitWebView;

namespace velmor {

struct AppContext;

struct ShellWindow {
  std::string label;
  GtkWidget* window = nullptr;
  WebKitWebView* web_view = nullptr;
};

struct ShellState {
  std::shared_ptr<const AppContext> context;
  std::vector<std::shared_ptr<Component>> components;
  std::vector<std::string> page_scripts;       // the context's scripts, then the components'
  std::filesystem::path bridge_module_folder;  // given to every web context
  GOwned<WebKitWebContext> web_context;
  std::map<std::string, ShellWindow, std::less<>> windows;
  EventRegistry events;

  const ParsedUrl& frontend_url() const;
  ShellWindow* find_window(std::string_view label);
};

// The shell's state on `app`; null before build_shell.
std::shared_ptr<ShellState> shell_state(const ApplicationHandle& app);

}  // namespace velmor
