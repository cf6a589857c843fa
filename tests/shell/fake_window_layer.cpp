// A headless stand-in for the shell's window layer: records what setup asks
// of it. A record labelled "unreadable" cannot become a pending window, one
// labelled "broken" cannot be built.

#include "tests/shell/fake_window_layer.hpp"

#include "config/window_record.hpp"

namespace velmor {

namespace testing {
std::vector<FakeWindow>& fake_windows() {
  static std::vector<FakeWindow> windows;
  return windows;
}
}  // namespace testing

Result<PendingWindow> pending_window_from_record(const ApplicationHandle& app,
                                                 const WindowRecord& record) {
  if (record.label == "unreadable")
    return ErrorValue("the record of \"unreadable\" cannot be read");
  return PendingWindow{app,     record.label, std::make_shared<const WindowRecord>(record),
                       nullptr, nullptr,      {}};
}

void set_new_window_handler(PendingWindow& window, NewWindowCallback handler) {
  window.on_new_window = std::move(handler);
}

void set_navigation_handler(PendingWindow& window, NavigationCallback handler, GuardedHosts hosts) {
  window.on_navigation = std::move(handler);
  window.guarded_hosts = std::move(hosts);
}

Result<WindowRef> build_window(PendingWindow window) {
  if (window.label == "broken") return ErrorValue("the window \"broken\" cannot be built");
  testing::fake_windows().push_back({window.label, std::move(window.on_new_window),
                                     std::move(window.on_navigation),
                                     std::move(window.guarded_hosts)});
  return WindowRef{window.label};
}

}  // namespace velmor
