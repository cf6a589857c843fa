/*
 * Runs start-up's readers over one set of compiled values in a fixed order and returns the first
 * refusal, prefixed with the build variable it comes from. The configuration record is read first
 * because the updater and navigation checks read their sections from its plugin sections.
 */
#include "config/compiled_values_check.hpp"

#include "config/app_context.hpp"
#include "config/compiled_permissions.hpp"
#include "config/compiled_value_readers.hpp"
#include "platform/updater/package_signature.hpp"
#include "platform/updater/updater_config.hpp"
#include "src/navigation/navigation_section.hpp"

namespace velmor {

// The record's own errors are returned without a prefix here.
Status check_compiled_values(const CompiledValues& values) {
  auto config = build_config_record(values);
  if (!config) return config.error();
  if (Status domain = check_domain("VELMOR_SHAREPOINT_DOMAIN", values.sharepoint_domain); !domain) {
    return domain;
  }
  if (auto tables = build_compiled_permission_tables(values.chat_origin); !tables) {
    return tables.error().with_prefix("VELMOR_CHAT_ORIGIN: ");
  }
  // The updater section holds one value of its own choosing: the endpoint.
  if (auto updater = read_updater_config(plugin_section(config->plugins, "updater")); !updater) {
    return updater.error().with_prefix("VELMOR_UPDATE_ENDPOINT: ");
  }
  if (Status key = check_public_key(values.update_pubkey); !key) {
    return key.error().with_prefix("VELMOR_UPDATE_PUBKEY: ");
  }
  // The navigation section is checked only when it is present. The updater section above is passed
  // on even when it is absent, as nullptr.
  if (const JsonValue* section = plugin_section(config->plugins, kNavigationSectionName)) {
    if (auto guard = navigation_guard_from_section(*section); !guard) {
      return guard.error().with_prefix("VELMOR_NAVIGATION_SECTION: ");
    }
  }
  return {};
}

}  // namespace velmor
