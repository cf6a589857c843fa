#include "platform/shell/navigation_filter.hpp"

#include <webkit2/webkit2.h>

#include <filesystem>
#include <string_view>
#include <system_error>

#include "platform/core/ascii.hpp"
#include "platform/core/json.hpp"
#include "platform/shell/g_owned.hpp"

namespace velmor {

namespace {

// What a serialized domain host holds besides lower-case letters and digits.
constexpr std::string_view kHostPunctuation = "!\"$&'()*+,-.;=_`{}~";

// The pattern of the host texts that are `host` after one trailing dot is
// dropped; nullopt when `host` holds a character no serialized host has (upper
// case included: the handler compares lower-cased hosts exactly).
std::optional<std::string> host_pattern(std::string_view host) {
  std::string pattern;
  for (char c : host) {
    if ((c >= 'a' && c <= 'z') || is_ascii_digit(static_cast<unsigned char>(c)) || c == '-') {
      pattern += c;
    } else if (kHostPunctuation.find(c) != std::string_view::npos) {
      pattern += '\\';
      pattern += c;
    } else {
      return std::nullopt;
    }
  }
  // A host ending with a dot is only reached with one more; any other host
  // with or without one.
  pattern += host.ends_with('.') ? "\\." : "\\.?";
  return pattern;
}

enum class Labels { none, optional, required };

// An address whose host is [label(s) "."] `host`; user info and port may
// stand around it. Serialized user info holds no "/" or "@", a host no "/",
// ":" or "@", and a path follows the authority.
std::optional<std::string> address_pattern(std::string_view host, Labels labels) {
  auto exact = host_pattern(host);
  if (!exact) return std::nullopt;
  constexpr std::string_view kLabels = "[^/:@]+\\.";
  std::string pattern = "^https?://([^/@]*@)?";
  if (labels == Labels::optional) pattern += "(" + std::string(kLabels) + ")?";
  if (labels == Labels::required) pattern += kLabels;
  return pattern + *exact + "(:[0-9]+)?/";
}

JsonValue main_frame_rule(std::string pattern, std::string_view action) {
  return {{"trigger",
           {{"url-filter", std::move(pattern)},
            {"resource-type", JsonValue::array({"document"})},
            {"load-context", JsonValue::array({"top-frame"})}}},
          {"action", {{"type", action}}}};
}

struct SaveState {
  bool done = false;
  WebKitUserContentFilter* filter = nullptr;
  GOwned<GError, g_error_free> error;
};

void on_saved(GObject* store, GAsyncResult* result, gpointer data) {
  auto* state = static_cast<SaveState*>(data);
  GError* error = nullptr;
  state->filter = webkit_user_content_filter_store_save_finish(
      WEBKIT_USER_CONTENT_FILTER_STORE(store), result, &error);
  state->error.reset(error);
  state->done = true;
}

ErrorValue filter_error(const GError* error) {
  return ErrorValue("cannot compile the navigation filter: " + std::string(error->message));
}

}  // namespace

std::optional<std::string> navigation_filter_rules(const GuardedHosts& hosts) {
  auto guarded = address_pattern(hosts.domain, Labels::optional);
  if (!guarded) return std::nullopt;
  JsonValue rules = JsonValue::array({main_frame_rule(std::move(*guarded), "block")});
  for (const auto& allowed : hosts.allowed) {
    auto pattern =
        address_pattern(allowed.host, allowed.subdomains_only ? Labels::required : Labels::none);
    if (pattern) rules.push_back(main_frame_rule(std::move(*pattern), "ignore-previous-rules"));
  }
  return rules.dump();
}

Result<NavigationFilter> compile_navigation_filter(const GuardedHosts& hosts) {
  auto rules = navigation_filter_rules(hosts);
  if (!rules) return NavigationFilter{};
  g_autoptr(GError) error = nullptr;
  g_autofree gchar* folder = g_dir_make_tmp("velmor-navigation-XXXXXX", &error);
  if (folder == nullptr) return filter_error(error);

  SaveState state;
  {
    g_autoptr(WebKitUserContentFilterStore) store = webkit_user_content_filter_store_new(folder);
    g_autoptr(GBytes) source = g_bytes_new(rules->data(), rules->size());
    webkit_user_content_filter_store_save(store, "navigation", source, nullptr, on_saved, &state);
    while (!state.done) g_main_context_iteration(nullptr, TRUE);
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);

  if (state.filter == nullptr) return filter_error(state.error.get());
  return NavigationFilter(state.filter, webkit_user_content_filter_unref);
}

}  // namespace velmor
