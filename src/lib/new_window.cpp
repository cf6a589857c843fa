/*
 * Denies every new-window request. Before denying, it starts a download task for the service's
 * download links, or hands other http and https addresses to the system handler.
 */
#include "src/lib/new_window.hpp"

#include "platform/opener/opener.hpp"
#include "platform/runtime/task.hpp"
#include "src/downloads/download_link.hpp"
#include "src/downloads/download_task.hpp"

namespace velmor {

NewWindowDecision handle_new_window(const NewWindowHandler& handler, ParsedUrl url,
                                    NewWindowDetails details) {
  std::string_view scheme = url_scheme(url);
  // The download check comes first, so an http or https download link is fetched in-app rather
  // than sent to the browser.
  if (is_download_url(scheme, url_host(url), url_path(url), url_query(url))) {
    DownloadRequest request{clone_application_handle(handler.app), std::move(url)};
    // The task runs on the app's runtime; this handler returns deny without waiting for it.
    spawn_task(handler.app.runtime(), run_download_task(std::move(request)));
  } else if (scheme == "https" || scheme == "http") {
    auto opener = component_state<OpenerState>(handler.app);
    (void)opener->open_with_system_handler(url_text(url));
  }
  // The details are released unread.
  (void)details;
  return NewWindowDecision::deny;
}

NewWindowDecision new_window_handler_call_once(NewWindowHandler&& handler, ParsedUrl url,
                                               NewWindowDetails details) {
  // Moving into a local means the handler's state is released when this call returns.
  NewWindowHandler owned = std::move(handler);
  return handle_new_window(owned, std::move(url), std::move(details));
}

}  // namespace velmor
