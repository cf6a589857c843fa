#pragma once

// Page event listeners registered through the event commands. A listener
// belongs to one document of one web view: the page names its document by a
// token of its own, which every delivery carries back.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmor {

struct EventListener {
  std::uint64_t id = 0;
  std::string event;
  std::string webview_label;
  std::string document;       // the token of the document that listens
  std::uint64_t handler = 0;  // the callback's number within that document
};

class EventRegistry {
 public:
  std::uint64_t listen(std::string event, std::string webview_label, std::string document,
                       std::uint64_t handler);
  void unlisten(std::string_view event, std::uint64_t id);
  // Listeners of `event`; only those of `webview_label` when it is not empty.
  std::vector<EventListener> listeners(std::string_view event,
                                       std::string_view webview_label) const;
  // Drops every listener of a web view whose documents went away.
  void forget_webview(std::string_view webview_label);

 private:
  std::uint64_t next_id_ = 1;
  std::vector<EventListener> listeners_;
};

}  // namespace velmor
