#pragma once

#include "platform/app/application.hpp"

namespace velmor {

// Makes the loss of the display run the application's exit clean-ups before
// the process ends. Call once the display is open.
void clean_up_on_display_loss(const ApplicationHandle& app);

}  // namespace velmor
