#pragma once

// The compiled-in permission manifests of the application, the shell's
// built-in command groups and the components.

#include "platform/acl/permission_tables.hpp"

namespace velmor {

// The 17 manifests, keyed by manifest key.
ManifestMap build_permission_manifests();

}  // namespace velmor
