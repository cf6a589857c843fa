#pragma once

// Windows built from WindowRecords, each with one web view and its hooks.

#include <functional>
#include <string>
#include <vector>

#include "platform/app/application.hpp"
#include "platform/core/error.hpp"
#include "platform/url/url.hpp"

namespace velmor {

struct WindowRecord;

// The answer to a page's request for a new window: the shell never opens one.
enum class NewWindowDecision { deny };

// What the shell knows of one new-window request besides its address.
struct NewWindowDetails {
  std::string webview_label;  // the requesting web view
  bool user_gesture = false;
};

// Called on the main thread for every new-window request of a window's web view.
using NewWindowCallback = std::function<NewWindowDecision(ParsedUrl url, NewWindowDetails details)>;
// Called on the main thread with the address at which a main-frame load ended
// without a page: stopped before its request left (see GuardedHosts) or
// failed. False keeps it cancelled, without an error page.
using NavigationCallback = std::function<bool(const ParsedUrl& url)>;

// The hosts whose main-frame loads a navigation handler refuses: `domain` and
// its subdomains, except those an allowed entry names. Texts are lower case,
// one trailing dot removed. The shell stops such loads before their request is
// sent and hands each stopped address to the handler.
struct GuardedHosts {
  struct Allowed {
    bool subdomains_only = false;  // the proper subdomains of `host`, not `host` itself
    std::string host;
  };
  std::string domain;
  std::vector<Allowed> allowed;
};

// A window not yet built.
struct PendingWindow {
  ApplicationHandle app;
  std::string label;
  std::shared_ptr<const WindowRecord> record;
  NewWindowCallback on_new_window;
  NavigationCallback on_navigation;
  GuardedHosts guarded_hosts;  // with on_navigation
};

// A built window; the shell keeps it until it is closed.
struct WindowRef {
  std::string label;
};

Result<PendingWindow> pending_window_from_record(const ApplicationHandle& app,
                                                 const WindowRecord& record);
void set_new_window_handler(PendingWindow& window, NewWindowCallback handler);
void set_navigation_handler(PendingWindow& window, NavigationCallback handler, GuardedHosts hosts);
// Builds the GTK window and its web view on the main thread and shows it.
Result<WindowRef> build_window(PendingWindow window);

}  // namespace velmor
