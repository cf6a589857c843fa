#pragma once

// The deep-link component ("deep-link").
// Command get_current (no arguments): the deep-link address the program was
// started with, as a one-element array ["velmor://..."], or null.

#include <memory>

#include "platform/shell/component.hpp"

namespace velmor {

std::unique_ptr<Component> make_deep_link_component();

}  // namespace velmor
