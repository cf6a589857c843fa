#pragma once

// New-window routing: no second window is ever opened. Download links of the
// service go to a download task, other http and https addresses to the
// system browser; every other address is dropped.

#include "platform/app/application.hpp"
#include "platform/shell/window.hpp"
#include "platform/url/url.hpp"

namespace velmor {

struct NewWindowHandler {
  ApplicationHandle app;
};

NewWindowDecision handle_new_window(const NewWindowHandler& handler, ParsedUrl url,
                                    NewWindowDetails details);

// The same call for one request; the handler's state is released afterwards.
NewWindowDecision new_window_handler_call_once(NewWindowHandler&& handler, ParsedUrl url,
                                               NewWindowDetails details);

}  // namespace velmor
