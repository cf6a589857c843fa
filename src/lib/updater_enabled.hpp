#pragma once

#include "config/config_record.hpp"

namespace velmor {

// The updater runs when the "updater" section is a JSON object.
bool updater_enabled(const PluginSections& plugins);

}  // namespace velmor
