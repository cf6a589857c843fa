/*
 * Implements the opener component's three commands. Each checks its arguments; open_url and
 * open_path also check the command scopes before asking the OpenerState that initialize registers.
 * handle dispatches by command name and answers at once, except for reveal, which passes its reply
 * on to the opener's callback.
 */
#include "platform/shell/opener_component.hpp"

#include <filesystem>
#include <string>

#include "config/app_context.hpp"
#include "platform/acl/permission_tables.hpp"
#include "platform/glob/label_pattern.hpp"
#include "platform/opener/opener.hpp"
#include "platform/url/url.hpp"

namespace velmor {

namespace {

bool entry_matches(const JsonValue& entry, std::string_view member, std::string_view text) {
  const JsonValue* glob = json_member(entry, member);
  if (glob == nullptr || !glob->is_string()) return false;
  // The glob is compiled on every check; a missing or non-string member, or a pattern that does
  // not compile, counts as no match.
  auto pattern = compile_label_pattern(glob->get<std::string>());
  return pattern && label_pattern_matches(*pattern, text);
}

bool any_matches(const std::optional<std::vector<JsonValue>>& entries, std::string_view member,
                 std::string_view text) {
  if (!entries) return false;
  for (const auto& entry : *entries) {
    if (entry_matches(entry, member, text)) return true;
  }
  return false;
}

// The global scope and the scopes that the matching grants name.
bool scope_allows(const ApplicationHandle& app, const ComponentCall& call, std::string_view member,
                  std::string_view text) {
  // A deny in any scope rejects at once, whatever an earlier scope allowed. Otherwise one allow in
  // any scope suffices, and with no scopes at all nothing is allowed. Grants without a scope id,
  // or whose id is not in the tables, add no scope.
  std::vector<const ScopeLists*> scopes;
  if (call.global_scope != nullptr) scopes.push_back(call.global_scope);
  const auto& command_scopes = app.context()->permission_tables.command_scopes;
  for (const CommandGrant* grant : call.grants) {
    if (!grant->scope_id) continue;
    auto found = command_scopes.find(*grant->scope_id);
    if (found != command_scopes.end()) scopes.push_back(&found->second);
  }
  bool allowed = false;
  for (const ScopeLists* scope : scopes) {
    if (any_matches(scope->denied_values, member, text)) return false;
    allowed = allowed || any_matches(scope->allowed_values, member, text);
  }
  return allowed;
}

Result<JsonValue> open_url(const ApplicationHandle& app, const ComponentCall& call,
                           const OpenerState& opener) {
  const std::string* text = json_string_member(call.args, "url");
  if (text == nullptr) return ErrorValue("open_url needs the argument url, a string");
  auto url = parse_url(*text);
  if (!url) return ErrorValue("cannot open \"" + *text + "\": not a valid address");
  // The scope sees the parsed address as url_text writes it, not the raw argument, and that same
  // text goes to the system handler.
  std::string address(url_text(*url));
  if (!scope_allows(app, call, "url", address)) {
    return ErrorValue("opening \"" + address + "\" is not allowed by the opener's scope");
  }
  auto opened = opener.open_with_system_handler(address);
  if (!opened) return opened.error();
  return JsonValue(nullptr);
}

// Answers through `reply` once the file manager (or the folders' default
// application) has been asked; the main thread never waits for it.
void reveal(const ComponentCall& call, const OpenerState& opener, ComponentReply reply) {
  std::vector<std::filesystem::path> paths;
  // path and paths may both be given and are merged in that order; one non-string element in paths
  // rejects the whole call.
  if (const std::string* path = json_string_member(call.args, "path")) paths.emplace_back(*path);
  if (const JsonValue* list = json_member(call.args, "paths");
      list != nullptr && list->is_array()) {
    for (const auto& element : *list) {
      if (!element.is_string())
        return reply(ErrorValue("reveal_item_in_dir needs paths, an array of strings"));
      paths.emplace_back(element.get<std::string>());
    }
  }
  if (paths.empty()) return reply(ErrorValue("reveal_item_in_dir needs the argument path"));
  // Every path is checked before any is shown, so one relative path anywhere means nothing is
  // revealed.
  for (const auto& path : paths) {
    if (!path.is_absolute())
      return reply(ErrorValue("cannot reveal \"" + path.string() + "\": not an absolute path"));
  }
  opener.reveal_in_folders(std::move(paths), [reply = std::move(reply)](Status shown) {
    reply(shown ? Result<JsonValue>(JsonValue(nullptr)) : Result<JsonValue>(shown.error()));
  });
}

Result<JsonValue> open_path(const ApplicationHandle& app, const ComponentCall& call,
                            const OpenerState& opener) {
  const std::string* path = json_string_member(call.args, "path");
  if (path == nullptr) return ErrorValue("open_path needs the argument path, a string");
  // Unlike reveal, the raw path string is matched against the scope exactly as given, with no
  // absolute-path check.
  if (!scope_allows(app, call, "path", *path)) {
    return ErrorValue("opening \"" + *path + "\" is not allowed by the opener's scope");
  }
  auto opened = opener.open_with_system_handler(*path);
  if (!opened) return opened.error();
  return JsonValue(nullptr);
}

class OpenerComponent : public Component {
 public:
  explicit OpenerComponent(bool link_clicks) : link_clicks_(link_clicks) {}

  std::string_view name() const override { return "opener"; }

  Status initialize(const ApplicationHandle& app, const JsonValue*) override {
    app.manage(std::make_shared<OpenerState>());
    return {};
  }

  std::vector<std::string> init_scripts() const override {
    // Without link clicks the component adds no page script.
    if (!link_clicks_) return {};
    return {kOpenerClickScript};
  }

  bool handle(const ApplicationHandle& app, const ComponentCall& call,
              ComponentReply reply) override {
    // The OpenerState that initialize registered on the application.
    auto opener = app.component_state<OpenerState>();
    if (call.command == "open_url") {
      reply(open_url(app, call, *opener));
    } else if (call.command == "reveal_item_in_dir") {
      reveal(call, *opener, std::move(reply));
    } else if (call.command == "open_path") {
      reply(open_path(app, call, *opener));
    } else {
      // An unknown command is left for other components, and reply is not called.
      return false;
    }
    return true;
  }

 private:
  bool link_clicks_;
};

}  // namespace

std::unique_ptr<Component> make_opener_component(bool link_clicks) {
  return std::make_unique<OpenerComponent>(link_clicks);
}

}  // namespace velmor
