/*
 * Answers the path component's commands. Names of known folders resolve through GLib's user
 * directories. The other commands work on paths with std::filesystem, purely lexically except that
 * resolve reads the current folder. handle accepts only the listed command names and passes them
 * to run_path_command, which returns a JSON string, a boolean or an error.
 */
#include <glib.h>

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "config/app_context.hpp"
#include "platform/shell/core_commands.hpp"

namespace velmor {

namespace {

namespace fs = std::filesystem;

std::optional<fs::path> special_dir(GUserDirectory which) {
  const char* dir = g_get_user_special_dir(which);
  if (dir == nullptr) return std::nullopt;
  return fs::path(dir);
}

// The folder that a directory name of the path commands stands for.
std::optional<fs::path> known_directory(std::string_view name, const std::string& identifier) {
  // data, localData, appData and appLocalData share this base, and the app variants add the
  // configured identifier; for example, appLog is data / identifier / "logs".
  fs::path data = g_get_user_data_dir();
  fs::path config = g_get_user_config_dir();
  fs::path cache = g_get_user_cache_dir();
  if (name == "home") return fs::path(g_get_home_dir());
  if (name == "data" || name == "localData") return data;
  if (name == "config") return config;
  if (name == "cache") return cache;
  if (name == "temp") return fs::path(g_get_tmp_dir());
  if (name == "runtime") return fs::path(g_get_user_runtime_dir());
  if (name == "appData" || name == "appLocalData") return data / identifier;
  if (name == "appConfig") return config / identifier;
  if (name == "appCache") return cache / identifier;
  if (name == "appLog") return data / identifier / "logs";
  // GLib gives null for an unset special folder, which resolve_directory then reports as an
  // unknown directory.
  if (name == "audio") return special_dir(G_USER_DIRECTORY_MUSIC);
  if (name == "desktop") return special_dir(G_USER_DIRECTORY_DESKTOP);
  if (name == "document") return special_dir(G_USER_DIRECTORY_DOCUMENTS);
  if (name == "download") return special_dir(G_USER_DIRECTORY_DOWNLOAD);
  if (name == "picture") return special_dir(G_USER_DIRECTORY_PICTURES);
  if (name == "public") return special_dir(G_USER_DIRECTORY_PUBLIC_SHARE);
  if (name == "template") return special_dir(G_USER_DIRECTORY_TEMPLATES);
  if (name == "video") return special_dir(G_USER_DIRECTORY_VIDEOS);
  return std::nullopt;
}

Result<std::string> text_arg(const JsonValue& args, std::string_view key) {
  const JsonValue* value = json_member(args, key);
  if (value == nullptr || !value->is_string()) {
    return ErrorValue("the argument " + std::string(key) + " must be a string");
  }
  return value->get<std::string>();
}

Result<std::vector<std::string>> texts_arg(const JsonValue& args, std::string_view key) {
  const JsonValue* value = json_member(args, key);
  std::vector<std::string> texts;
  if (value != nullptr && value->is_array()) {
    for (const auto& element : *value) {
      // Stopping at the first non-string element leaves texts shorter than the array, so the size
      // check fails; an empty array passes with no texts.
      if (!element.is_string()) break;
      texts.push_back(element.get<std::string>());
    }
    if (texts.size() == value->size()) return texts;
  }
  return ErrorValue("the argument " + std::string(key) + " must be an array of strings");
}

JsonValue path_value(const fs::path& path) { return JsonValue(path.string()); }

Result<JsonValue> run_path_command(std::string_view command, const JsonValue& args,
                                   const std::string& identifier) {
  if (command == "resolve_directory") {
    auto name = text_arg(args, "directory");
    if (!name) return name.error();
    auto folder = known_directory(*name, identifier);
    if (!folder) return ErrorValue("unknown directory \"" + *name + "\"");
    const JsonValue* sub = json_member(args, "path");
    // A non-string path is ignored; an absolute one replaces the folder, as std::filesystem's /=
    // does.
    if (sub != nullptr && sub->is_string()) *folder /= sub->get<std::string>();
    return path_value(folder->lexically_normal());
  }
  if (command == "resolve" || command == "join") {
    auto parts = texts_arg(args, "paths");
    if (!parts) return parts.error();
    fs::path result;
    if (command == "resolve") {
      std::error_code error;
      // resolve starts from the current folder, so relative parts come out absolute, while join
      // starts empty; in both, an absolute part discards what came before it.
      result = fs::current_path(error);
      if (error) return ErrorValue("cannot read the current folder: " + error.message());
    }
    for (const auto& part : *parts) result /= part;
    // For example, join of ["a", "../b"] gives a/../b, which normalizes to b; join of no parts is
    // empty and answers ".".
    return path_value(result.empty() ? fs::path(".") : result.lexically_normal());
  }
  auto path = text_arg(args, "path");
  if (!path) return path.error();
  fs::path p(*path);
  if (command == "normalize") return path_value(p.empty() ? fs::path(".") : p.lexically_normal());
  if (command == "dirname") {
    // An empty path or a bare root such as / has no relative part; /a gives /, and a bare name
    // such as a gives ".".
    if (!p.has_relative_path()) return ErrorValue("the path has no parent folder");
    fs::path parent = p.lexically_normal().parent_path();
    return path_value(parent.empty() ? fs::path(".") : parent);
  }
  if (command == "extname") {
    std::string ext = p.extension().string();
    // The extension keeps its dot, which substr drops, so a.tar.gz gives gz. A name whose only dot
    // leads, such as .profile, has no extension.
    if (ext.empty()) return ErrorValue("the path has no extension");
    return JsonValue(ext.substr(1));
  }
  if (command == "basename") {
    std::string base = p.filename().string();
    const JsonValue* ext = json_member(args, "ext");
    if (ext != nullptr && ext->is_string()) {
      std::string suffix = ext->get<std::string>();
      // The suffix is cut only when it is shorter than the name, so .txt with ext .txt stays
      // whole; a path ending in a separator has an empty file name.
      if (base.size() > suffix.size() && base.ends_with(suffix))
        base.resize(base.size() - suffix.size());
    }
    return JsonValue(base);
  }
  // Only is_absolute is left by this point, since handle forwards nothing outside its list.
  return JsonValue(p.is_absolute());
}

class PathCommands : public Component {
 public:
  std::string_view name() const override { return "path"; }
  Status initialize(const ApplicationHandle&, const JsonValue*) override { return {}; }

  bool handle(const ApplicationHandle& app, const ComponentCall& call,
              ComponentReply reply) override {
    static constexpr std::string_view commands[] = {
        "resolve_directory", "resolve", "normalize", "join",
        "dirname",           "extname", "basename",  "is_absolute"};
    bool known = false;
    // An unknown command returns false so that another component can take it.
    for (auto command : commands) known = known || call.command == command;
    if (!known) return false;
    reply(run_path_command(call.command, call.args, app.context()->config.identifier));
    return true;
  }
};

}  // namespace

std::unique_ptr<Component> make_path_commands() { return std::make_unique<PathCommands>(); }

}  // namespace velmor
