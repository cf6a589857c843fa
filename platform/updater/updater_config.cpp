/*
 * Validates the updater's JSON section into an UpdaterConfig and stops at the first member with a
 * wrong type or value, reporting it with the plugins.updater prefix. Absent members keep their
 * defaults. Each endpoint must parse as an https URL and is stored in its serialized form. The
 * optional windows object sets the install mode and extra installer arguments.
 */
#include "platform/updater/updater_config.hpp"

#include "platform/url/url.hpp"

namespace velmor {
namespace {

ErrorValue config_error(std::string_view message) {
  return ErrorValue(std::string("plugins.updater: ").append(message));
}

Result<std::vector<std::string>> read_string_array(const JsonValue& value, std::string_view key) {
  // A single string is refused as well; the member must be an array even when it holds one value.
  if (!value.is_array()) {
    return config_error(
        std::string("invalid type for `").append(key).append("`: expected an array of strings"));
  }
  std::vector<std::string> items;
  for (const JsonValue& item : value) {
    if (!item.is_string()) {
      return config_error(
          std::string("invalid type for `").append(key).append("`: expected an array of strings"));
    }
    // An empty array gives an empty list, which replaces the default.
    items.push_back(item.get<std::string>());
  }
  return items;
}

Status read_windows(const JsonValue& windows, UpdaterConfig& config) {
  if (!windows.is_object()) return config_error("invalid type for `windows`: expected an object");
  if (const JsonValue* mode = json_member(windows, "installMode")) {
    // A non-string mode becomes an empty text and so falls through to the error below, like any
    // unknown name; matching is case-sensitive, so "Quiet" is refused.
    const std::string text = mode->is_string() ? mode->get<std::string>() : std::string();
    if (text == "passive") {
      config.install_mode = InstallMode::passive;
    } else if (text == "basicUi") {
      config.install_mode = InstallMode::basic_ui;
    } else if (text == "quiet") {
      config.install_mode = InstallMode::quiet;
    } else {
      return config_error(
          "invalid value for `installMode`: expected one of `basicUi`, `quiet`, `passive`");
    }
  }
  if (const JsonValue* args = json_member(windows, "installerArgs")) {
    auto list = read_string_array(*args, "installerArgs");
    if (!list) return list.error();
    // The list replaces any earlier arguments rather than appending to them.
    config.installer_args = std::move(*list);
  }
  return {};
}

}  // namespace

Result<UpdaterConfig> read_updater_config(const JsonValue* section) {
  UpdaterConfig config;
  // With a null or absent section, every member keeps its default: no endpoints, an empty key, no
  // signed-version requirement and passive mode.
  if (section == nullptr || section->is_null()) return config;
  if (!section->is_object()) return config_error("invalid type: expected an object");

  if (const JsonValue* endpoints = json_member(*section, "endpoints")) {
    auto texts = read_string_array(*endpoints, "endpoints");
    if (!texts) return texts.error();
    for (const std::string& text : *texts) {
      auto url = parse_url(text);
      // A parse failure is passed on with the section prefix, for example an invalid host reported
      // by the host parser.
      if (!url) return config_error(url.error().message());
      // The scheme is compared after parsing, on the value the URL parser reports, so a plain http
      // address is refused here.
      if (url_scheme(*url) != "https") {
        return config_error(
            "The configured updater endpoint must use a secure protocol like `https`.");
      }
      // The parser's serialization is stored rather than the raw text, so the stored address can
      // differ in form from the configured one.
      config.endpoints.emplace_back(url_text(*url));
    }
  }
  if (const JsonValue* pubkey = json_member(*section, "pubkey")) {
    if (!pubkey->is_string()) return config_error("invalid type for `pubkey`: expected a string");
    config.pubkey = pubkey->get<std::string>();
  }
  if (const JsonValue* required = json_member(*section, "requireSignedVersion")) {
    if (!required->is_boolean())
      return config_error("invalid type for `requireSignedVersion`: expected a boolean");
    config.require_signed_version = required->get<bool>();
  }
  if (const JsonValue* windows = json_member(*section, "windows")) {
    // Errors from the windows object already carry the prefix from read_windows.
    if (Status status = read_windows(*windows, config); !status) return status.error();
  }
  return config;
}

}  // namespace velmor
