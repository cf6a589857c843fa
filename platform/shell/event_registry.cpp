/*
 * Keeps page event listeners in one vector in registration order: listen appends with a fresh id,
 * unlisten and forget_webview erase in place, and listeners returns copies, so a caller can
 * deliver to them while later calls remove entries.
 */
#include "platform/shell/event_registry.hpp"

#include <algorithm>

namespace velmor {

std::uint64_t EventRegistry::listen(std::string event, std::string webview_label,
                                    std::string document, std::uint64_t handler) {
  // Ids start at 1 and only grow, so the id of a removed listener is never handed out again.
  std::uint64_t id = next_id_++;
  listeners_.push_back(
      {id, std::move(event), std::move(webview_label), std::move(document), handler});
  return id;
}

void EventRegistry::unlisten(std::string_view event, std::uint64_t id) {
  // Both the event and the id must match; an id given with another event removes nothing.
  std::erase_if(listeners_, [&](const EventListener& l) { return l.id == id && l.event == event; });
}

std::vector<EventListener> EventRegistry::listeners(std::string_view event,
                                                    std::string_view webview_label) const {
  std::vector<EventListener> found;
  for (const auto& l : listeners_) {
    if (l.event == event && (webview_label.empty() || l.webview_label == webview_label))
      found.push_back(l);
  }
  return found;
}

void EventRegistry::forget_webview(std::string_view webview_label) {
  std::erase_if(listeners_,
                [&](const EventListener& l) { return l.webview_label == webview_label; });
}

}  // namespace velmor
