/*
 * Exposes the store collection as the "store" component. handle accepts only the command names it
 * knows, and answer checks the arguments before mapping each command to one StoreCollection call.
 * Reading and changing commands sit in two static tables. Each entry says whether a "key" argument
 * is needed and holds a lambda that runs on the store's content inside inspect or modify.
 * initialize must run before any command: until then every known command is answered with an
 * error. The collection is created there once and lives as long as the component.
 */
#include "platform/components/store/store_component.hpp"

#include <cstdlib>
#include <functional>
#include <map>

#include "config/app_context.hpp"
#include "platform/components/store/store_collection.hpp"
#include "platform/components/store/store_folder.hpp"

namespace velmor {

namespace {

// A member that is absent, one that is not a string, and a lookup in args that are not an object
// (json_member then gives null) all give the same error naming the argument.
Result<std::string> string_argument(const JsonValue& args, std::string_view name) {
  const JsonValue* value = json_member(args, name);
  if (value == nullptr || !value->is_string()) {
    return ErrorValue("the argument \"" + std::string(name) + "\" must be a string");
  }
  return value->get<std::string>();
}

// Used for both defaults (checked at 128 levels) and a set value (checked at 127), so the message
// carries the limit that was actually applied.
ErrorValue nesting_error(std::string_view name, std::size_t levels) {
  return ErrorValue("the argument \"" + std::string(name) + "\" nests deeper than " +
                    std::to_string(levels) + " levels");
}

// A member given as JSON null counts as absent and keeps the StoreOptions default. defaults is
// checked against the full kMaxStoreNesting because it becomes the content object itself, the
// first level; for example {"a":{}} nests two levels.
Result<StoreOptions> load_options(const JsonValue& args) {
  StoreOptions options;
  if (const JsonValue* defaults = json_member(args, "defaults");
      defaults != nullptr && !defaults->is_null()) {
    if (!defaults->is_object()) return ErrorValue("the argument \"defaults\" must be an object");
    if (nests_deeper_than(*defaults, kMaxStoreNesting))
      return nesting_error("defaults", kMaxStoreNesting);
    options.defaults = *defaults;
  }
  if (const JsonValue* auto_save = json_member(args, "autoSave");
      auto_save != nullptr && !auto_save->is_null()) {
    if (!auto_save->is_boolean()) return ErrorValue("the argument \"autoSave\" must be a boolean");
    options.auto_save = auto_save->get<bool>();
  }
  return options;
}

using ReadCommand = std::function<JsonValue(const JsonValue& data, const std::string& key)>;
using ChangeCommand = std::function<JsonValue(JsonValue& data, const JsonValue& defaults,
                                              const JsonValue& args, const std::string& key)>;

struct KeyedRead {
  bool needs_key;
  ReadCommand read;
};

// Built on first use and kept for the life of the process; handle and answer both look commands up
// here by name.
const std::map<std::string, KeyedRead, std::less<>>& read_commands() {
  static const std::map<std::string, KeyedRead, std::less<>> commands{
      {"get",
       {true,
        [](const JsonValue& data, const std::string& key) {
          // A key holding null and a missing key both give null; "has" is the command that tells
          // them apart.
          auto it = data.find(key);
          return it == data.end() ? JsonValue(nullptr) : *it;
        }}},
      {"has",
       {true, [](const JsonValue& data,
                 const std::string& key) { return JsonValue(data.contains(key)); }}},
      {"keys",
       {false,
        [](const JsonValue& data, const std::string&) {
          JsonValue keys = JsonValue::array();
          // keys, values and entries all walk the object in the library's key order, so their
          // results line up index for index.
          for (auto it = data.begin(); it != data.end(); ++it) keys.push_back(it.key());
          return keys;
        }}},
      {"values",
       {false,
        [](const JsonValue& data, const std::string&) {
          JsonValue values = JsonValue::array();
          for (const JsonValue& value : data) values.push_back(value);
          return values;
        }}},
      {"entries",
       {false,
        [](const JsonValue& data, const std::string&) {
          JsonValue entries = JsonValue::array();
          for (auto it = data.begin(); it != data.end(); ++it) {
            // Each entry is a two-element array, e.g. {"a":1,"b":2} gives [["a",1],["b",2]].
            entries.push_back(JsonValue::array({it.key(), it.value()}));
          }
          return entries;
        }}},
      {"length",
       {false, [](const JsonValue& data, const std::string&) { return JsonValue(data.size()); }}},
  };
  return commands;
}

struct KeyedChange {
  bool needs_key;
  ChangeCommand change;
};

// The lambdas receive the whole args object so that set can read "value"; the others ignore it.
const std::map<std::string, KeyedChange, std::less<>>& change_commands() {
  static const std::map<std::string, KeyedChange, std::less<>> commands{
      {"set",
       {true,
        [](JsonValue& data, const JsonValue&, const JsonValue& args, const std::string& key) {
          // answer has already checked that "value" is present, so at() finds it; an existing key
          // is overwritten.
          data[key] = args.at("value");
          return JsonValue(nullptr);
        }}},
      {"delete",
       {true, [](JsonValue& data, const JsonValue&, const JsonValue&,
                 const std::string& key) { return JsonValue(data.erase(key) > 0); }}},
      {"clear",
       {false,
        [](JsonValue& data, const JsonValue&, const JsonValue&, const std::string&) {
          // Unlike reset, clear leaves an empty object rather than the store's defaults.
          data = JsonValue::object();
          return JsonValue(nullptr);
        }}},
      {"reset",
       {false,
        [](JsonValue& data, const JsonValue& defaults, const JsonValue&, const std::string&) {
          // defaults come from the options the store was opened with, so a store first opened by
          // some other command than load resets to {}.
          data = defaults;
          return JsonValue(nullptr);
        }}},
  };
  return commands;
}

class StoreComponent final : public Component {
 public:
  explicit StoreComponent(StoreSettings settings) : settings_(std::move(settings)) {}

  std::string_view name() const override { return "store"; }

  // The identifier comes from the application's configuration when there is a context, else from
  // the settings. A folder error is not returned here: the collection keeps it and reports it on
  // every later call, so initialization still succeeds.
  Status initialize(const ApplicationHandle& app, const JsonValue*) override {
    const AppContext* context = app.context();
    const std::string& identifier = context ? context->config.identifier : settings_.identifier;
    Result<std::filesystem::path> folder = settings_.folder.empty()
                                               ? store_data_folder(identifier)
                                               : Result<std::filesystem::path>(settings_.folder);
    stores_ = std::make_unique<StoreCollection>(std::move(folder));
    // Registered so that pending automatic saves are written when the application exits.
    app.add_exit_cleanup(flush_automatic_saves);
    return {};
  }

  // Returns false only for commands this component does not know, leaving them to other
  // components; for every known command it replies exactly once and returns true.
  bool handle(const ApplicationHandle&, const ComponentCall& call, ComponentReply reply) override {
    const bool known = call.command == "load" || call.command == "get_store" ||
                       call.command == "reload" || call.command == "save" ||
                       read_commands().contains(call.command) ||
                       change_commands().contains(call.command);
    if (!known) return false;
    if (!stores_) {
      reply(ErrorValue("the store component is not initialised"));
      return true;
    }
    reply(answer(call.command, call.args));
    return true;
  }

 private:
  // path is required and checked first for every command, so a call without it fails before any
  // other argument is read.
  Result<JsonValue> answer(const std::string& command, const JsonValue& args) {
    auto path = string_argument(args, "path");
    if (!path) return path.error();

    if (command == "load") {
      auto options = load_options(args);
      if (!options) return options.error();
      auto loaded = stores_->load(*path, *options);
      if (!loaded) return loaded.error();
      return JsonValue(*loaded);
    }
    if (command == "get_store") {
      auto found = stores_->find(*path);
      if (!found) return found.error();
      return *found ? JsonValue(**found) : JsonValue(nullptr);
    }
    if (command == "reload" || command == "save") {
      Status done = command == "reload" ? stores_->reload(*path) : stores_->save(*path);
      if (!done) return done.error();
      return JsonValue(nullptr);
    }
    // A reading command needs at most path and key, and the key is checked before the store is
    // touched.
    if (auto read = read_commands().find(command); read != read_commands().end()) {
      std::string key;
      if (read->second.needs_key) {
        auto given = string_argument(args, "key");
        if (!given) return given.error();
        key = std::move(*given);
      }
      return stores_->inspect(*path,
                              [&](const JsonValue& data) { return read->second.read(data, key); });
    }
    // Every other command has returned above and handle let through only known names, so at()
    // always finds a change command here.
    const auto& change = change_commands().at(command);
    std::string key;
    if (change.needs_key) {
      auto given = string_argument(args, "key");
      if (!given) return given.error();
      key = std::move(*given);
    }
    // Checked before modify so that an over-deep value is refused without opening or changing the
    // store.
    if (command == "set") {
      const JsonValue* value = json_member(args, "value");
      if (value == nullptr) return ErrorValue("the argument \"value\" is missing");
      // The value becomes a member of the content, one level down.
      if (nests_deeper_than(*value, kMaxStoreNesting - 1))
        return nesting_error("value", kMaxStoreNesting - 1);
    }
    // modify hands over the store's defaults, which reset uses; a store that saves automatically
    // is written shortly afterwards.
    return stores_->modify(*path, [&](JsonValue& data, const JsonValue& defaults) {
      return change.change(data, defaults, args, key);
    });
  }

  StoreSettings settings_;
  std::unique_ptr<StoreCollection> stores_;
};

}  // namespace

// The component starts without a store collection; one exists only after initialize.
std::unique_ptr<Component> make_store_component(StoreSettings settings) {
  return std::make_unique<StoreComponent>(std::move(settings));
}

}  // namespace velmor
