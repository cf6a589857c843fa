#pragma once

// The message-box component's window: a GTK dialog on the main loop.

#include "platform/message_box/message_box.hpp"

namespace velmor {

// Shows a non-modal top-level dialog without owner (title, text, information
// icon, the accepting button first and default, then the declining one);
// closing it or Escape declines. `answer` runs once, on the main thread.
// Callable from any thread.
void present_message_box_dialog(MessageBoxRequest request, std::function<void(bool)> answer);

}  // namespace velmor
