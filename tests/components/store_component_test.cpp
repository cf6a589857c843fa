/*
 * Exercises the store component through its command interface. Each fixture builds a component
 * over a fresh temporary folder and sends commands with JSON arguments through `call_component`.
 * The tests then check the replies, the exact error messages and the files left on disk. `restart`
 * destroys the component and builds a new one, so a test can check what survived. The cases cover
 * key-value commands, saving, reloading and defaults, which stores stay open, path checks and
 * bounds, clean-up of stale temporary files, refusal of links, concurrent calls, nesting limits,
 * and how the folder is chosen.
 */
#include "platform/components/store/store_component.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "component_call.hpp"
#include "config/app_context.hpp"
#include "temp_folder.hpp"

namespace velmor {
namespace {

using testing::call_component;
using testing::TempFolder;

// Streams the whole buffer of the file into a string.
std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_text(const std::filesystem::path& path, const std::string& text) {
  // The unnamed stream is destroyed at the end of the statement, so the text is flushed and the
  // file closed before the next line reads or checks it. Any earlier content is truncated.
  std::ofstream(path) << text;
}

// Each test gets its own temporary folder and component. The fixture never creates the store
// folder itself, so a test can check whether the component made it.
class StoreComponentTest : public ::testing::Test {
 protected:
  void SetUp() override { start(); }

  void start() {
    StoreSettings settings;
    settings.folder = store_folder();
    component_ = make_store_component(std::move(settings));
    // An ASSERT in a void helper only returns from `start`; the test body still runs after a
    // failed initialisation.
    ASSERT_TRUE(component_->initialize(app_, nullptr));
  }
  // The old component is fully destroyed before the new one is built, so the new one reads
  // whatever the old one wrote on its way out.
  void restart() {
    component_.reset();  // writes pending automatic saves
    start();
  }

  // `call_component` yields nothing for a command the component does not handle. Turning that into
  // an error lets `ok` and `error` treat it like any refusal. BadArgumentsAreRefused calls
  // `call_component` directly to see the unhandled case itself.
  Result<JsonValue> call(const std::string& command, JsonValue args) {
    auto reply = call_component(*component_, app_, command, std::move(args));
    if (!reply) return ErrorValue("not handled: " + command);
    return std::move(*reply);
  }
  // Records a non-fatal failure that names the command and its message, and returns a null JSON
  // value so the test goes on.
  JsonValue ok(const std::string& command, JsonValue args) {
    auto result = call(command, std::move(args));
    EXPECT_TRUE(result) << command << ": " << result.error().message();
    return result ? *result : JsonValue();
  }
  // Returns the refusal message, or an empty string after recording a failure when the call
  // unexpectedly succeeds.
  std::string error(const std::string& command, JsonValue args) {
    auto result = call(command, std::move(args));
    EXPECT_FALSE(result) << command << " succeeded";
    return result ? "" : result.error().message();
  }
  std::filesystem::path store_folder() const { return folder_.path() / "ai.velmor.chat"; }

  TempFolder folder_;
  ApplicationHandle app_ = ApplicationHandle::create({});
  std::unique_ptr<Component> component_;
};

TEST_F(StoreComponentTest, KeyValueCommands) {
  const JsonValue path = {{"path", "settings.json"}};
  // Merges the extra arguments into a copy of the path argument, so every call names the same
  // store.
  auto with = [&](JsonValue extra) {
    JsonValue args = path;
    args.update(extra);
    return args;
  };
  // Before `load`, no store is open and `get_store` answers null. `load` answers with the
  // normalised path, and `get_store` then answers the same.
  EXPECT_EQ(ok("get_store", path), nullptr);
  EXPECT_EQ(ok("load", path), "settings.json");
  EXPECT_EQ(ok("get_store", path), "settings.json");
  EXPECT_EQ(ok("length", path), 0);

  EXPECT_EQ(ok("set", with({{"key", "theme"}, {"value", "dark"}})), nullptr);
  EXPECT_EQ(ok("set", with({{"key", "size"}, {"value", {{"w", 3}, {"h", 4}}}})), nullptr);
  // A key set to null still counts as present: `has` answers true for it.
  EXPECT_EQ(ok("set", with({{"key", "none"}, {"value", nullptr}})), nullptr);
  EXPECT_EQ(ok("get", with({{"key", "theme"}})), "dark");
  EXPECT_EQ(ok("get", with({{"key", "size"}})), JsonValue({{"w", 3}, {"h", 4}}));
  EXPECT_EQ(ok("get", with({{"key", "missing"}})), nullptr);
  EXPECT_EQ(ok("has", with({{"key", "none"}})), true);
  EXPECT_EQ(ok("has", with({{"key", "missing"}})), false);
  // The keys come back sorted ("none", "size", "theme"), not in insertion order, and `values` and
  // `entries` follow the same order.
  EXPECT_EQ(ok("keys", path), JsonValue({"none", "size", "theme"}));
  EXPECT_EQ(ok("values", path), JsonValue::parse(R"([null, {"h": 4, "w": 3}, "dark"])"));
  EXPECT_EQ(ok("entries", path),
            JsonValue::parse(R"([["none", null], ["size", {"h": 4, "w": 3}], ["theme", "dark"]])"));
  EXPECT_EQ(ok("length", path), 3);

  // `delete` reports whether the key existed: true the first time, false the second.
  EXPECT_EQ(ok("delete", with({{"key", "none"}})), true);
  EXPECT_EQ(ok("delete", with({{"key", "none"}})), false);
  EXPECT_EQ(ok("length", path), 2);
  EXPECT_EQ(ok("clear", path), nullptr);
  EXPECT_EQ(ok("length", path), 0);
  EXPECT_EQ(ok("keys", path), JsonValue::array());
}

TEST_F(StoreComponentTest, SaveWritesTheFileAndAnotherRunReadsIt) {
  const JsonValue path = {{"path", "team/state.json"}};
  // With autoSave off, a change must not reach the disk until an explicit `save`.
  ok("load", {{"path", "team/state.json"}, {"autoSave", false}});
  ok("set", {{"path", "team/state.json"}, {"key", "n"}, {"value", 1}});
  EXPECT_FALSE(std::filesystem::exists(store_folder() / "team" / "state.json"));
  EXPECT_EQ(ok("save", path), nullptr);
  EXPECT_EQ(JsonValue::parse(read_text(store_folder() / "team" / "state.json")),
            JsonValue({{"n", 1}}));

  // The saved file is readable only by its owner (0600), and the folder created for it is
  // accessible only by its owner (0700).
  struct stat info {};
  ASSERT_EQ(::stat((store_folder() / "team" / "state.json").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat((store_folder() / "team").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  // After a restart, nothing is open until a command touches the store. "./team//state.json"
  // normalises to the same store and reads the saved value.
  restart();
  EXPECT_EQ(ok("get_store", path), nullptr);
  EXPECT_EQ(ok("get", {{"path", "./team//state.json"}, {"key", "n"}}), 1);
  // Only the store file remains: no temporary files.
  std::vector<std::string> names;
  // Only the store file may be left in the folder; the assertion below fails if a temporary file
  // from the save remains.
  for (const auto& entry : std::filesystem::directory_iterator(store_folder() / "team")) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{"state.json"});
}

TEST_F(StoreComponentTest, ChangesAreSavedAutomatically) {
  // `set` on a store that was never loaded opens it with automatic saving on.
  ok("set", {{"path", "auto.json"}, {"key", "a"}, {"value", "x"}});
  restart();  // at the latest when the component ends
  EXPECT_EQ(JsonValue::parse(read_text(store_folder() / "auto.json")), JsonValue({{"a", "x"}}));
  EXPECT_EQ(ok("get", {{"path", "auto.json"}, {"key", "a"}}), "x");
}

TEST_F(StoreComponentTest, WithoutAutoSaveUnsavedChangesAreLost) {
  // The change lives only in memory. Destroying the component drops it, and the file is never
  // created.
  ok("load", {{"path", "manual.json"}, {"autoSave", false}});
  ok("set", {{"path", "manual.json"}, {"key", "a"}, {"value", 1}});
  restart();
  EXPECT_FALSE(std::filesystem::exists(store_folder() / "manual.json"));
  EXPECT_EQ(ok("length", {{"path", "manual.json"}}), 0);
}

TEST_F(StoreComponentTest, DefaultsAndReset) {
  const JsonValue defaults = {{"theme", "light"}, {"zoom", 1}};
  // Defaults fill the store when it is opened; `reset` later returns it to exactly these entries.
  ok("load", {{"path", "d.json"}, {"defaults", defaults}, {"autoSave", false}});
  EXPECT_EQ(ok("get", {{"path", "d.json"}, {"key", "theme"}}), "light");
  ok("set", {{"path", "d.json"}, {"key", "theme"}, {"value", "dark"}});
  ok("set", {{"path", "d.json"}, {"key", "extra"}, {"value", true}});
  // `reset` drops the added "extra" key and restores "theme" to "light", leaving only the two
  // defaults.
  ok("reset", {{"path", "d.json"}});
  EXPECT_EQ(ok("entries", {{"path", "d.json"}}),
            JsonValue::parse(R"([["theme", "light"], ["zoom", 1]])"));
  // A store that is open already keeps its options.
  ok("load", {{"path", "d.json"}, {"defaults", JsonValue::object()}});
  // The defaults of the first load survive the second load with empty defaults, so `clear`
  // followed by `reset` gives back both entries.
  ok("clear", {{"path", "d.json"}});
  ok("reset", {{"path", "d.json"}});
  EXPECT_EQ(ok("length", {{"path", "d.json"}}), 2);
}

TEST_F(StoreComponentTest, ReadingNewNamesKeepsNoStoreOpen) {
  // Reading keys of stores that exist neither in memory nor on disk must not leave 1000 stores
  // open.
  for (int i = 0; i < 1000; ++i) {
    const std::string path = "new-" + std::to_string(i) + ".json";
    EXPECT_EQ(ok("has", {{"path", path}, {"key", "k"}}), false);
  }
  for (int i = 0; i < 1000; ++i) {
    EXPECT_EQ(ok("get_store", {{"path", "new-" + std::to_string(i) + ".json"}}), nullptr) << i;
  }
  // Each read answers as an empty store would, and `reload` of a missing store answers null; none
  // of them opens the store.
  const struct {
    const char* command;
    JsonValue answer;
  } reads[] = {{"get", nullptr},
               {"keys", JsonValue::array()},
               {"values", JsonValue::array()},
               {"entries", JsonValue::array()},
               {"length", 0},
               {"reload", nullptr}};
  for (const auto& read : reads) {
    EXPECT_EQ(ok(read.command, {{"path", "read.json"}, {"key", "k"}}), read.answer) << read.command;
    EXPECT_EQ(ok("get_store", {{"path", "read.json"}}), nullptr) << read.command;
  }
  // Reads alone never create the store folder.
  EXPECT_FALSE(std::filesystem::exists(store_folder()));
}

// A store stays open once it is loaded, changed or saved, or once it is read and has a file on
// disk, or once it is reloaded from an existing file.
TEST_F(StoreComponentTest, LoadedStoresAndStoresWithDataStayOpen) {
  std::filesystem::create_directories(store_folder());
  write_text(store_folder() / "on-disk.json", R"({"k": 1})");
  write_text(store_folder() / "reloaded.json", R"({"k": 2})");
  const struct {
    const char* command;
    const char* path;
  } cases[] = {{"load", "loaded.json"},
               {"set", "changed.json"},
               {"save", "saved.json"},
               {"has", "on-disk.json"},
               {"reload", "reloaded.json"}};
  for (const auto& c : cases) {
    // Every command gets key and value arguments; commands that do not use them are expected to
    // ignore them.
    ok(c.command, {{"path", c.path}, {"key", "k"}, {"value", 3}});
    EXPECT_EQ(ok("get_store", {{"path", c.path}}), c.path) << c.command;
  }
  // A newly loaded store with no file still takes its defaults.
  ok("load", {{"path", "with-defaults.json"}, {"defaults", {{"k", 4}}}});
  EXPECT_EQ(ok("get", {{"path", "with-defaults.json"}, {"key", "k"}}), 4);
}

TEST_F(StoreComponentTest, ReloadReadsTheFileAgain) {
  ok("load", {{"path", "r.json"}, {"autoSave", false}});
  ok("set", {{"path", "r.json"}, {"key", "a"}, {"value", 1}});
  ok("save", {{"path", "r.json"}});
  // The file is changed behind the component's back. The open store keeps its in-memory content
  // until `reload`.
  write_text(store_folder() / "r.json", R"({"b": 2})");
  EXPECT_EQ(ok("get", {{"path", "r.json"}, {"key", "a"}}), 1);
  EXPECT_EQ(ok("reload", {{"path", "r.json"}}), nullptr);
  // `reload` replaces the content wholly: "a" is gone and only the file's "b" remains.
  EXPECT_EQ(ok("entries", {{"path", "r.json"}}), JsonValue::parse(R"([["b", 2]])"));

  // A file holding valid JSON that is not an object makes `reload` fail.
  write_text(store_folder() / "r.json", "[1, 2]");
  EXPECT_EQ(error("reload", {{"path", "r.json"}}),
            R"(store file "r.json" does not hold a JSON object)");
  EXPECT_EQ(ok("get", {{"path", "r.json"}, {"key", "b"}}), 2);  // the content stays
}

TEST_F(StoreComponentTest, CorruptFileIsReportedAndLeftAlone) {
  std::filesystem::create_directories(store_folder());
  // The file holds truncated JSON (the closing brace is missing).
  write_text(store_folder() / "bad.json", R"({"a": 1)");
  EXPECT_EQ(error("load", {{"path", "bad.json"}}),
            R"(store file "bad.json" does not hold a JSON object)");
  // `set` fails on the same file rather than overwriting it with a fresh store.
  EXPECT_EQ(error("set", {{"path", "bad.json"}, {"key", "a"}, {"value", 2}}),
            R"(store file "bad.json" does not hold a JSON object)");
  EXPECT_EQ(read_text(store_folder() / "bad.json"), R"({"a": 1)");
  // A failed open leaves no store registered.
  EXPECT_EQ(ok("get_store", {{"path", "bad.json"}}), nullptr);
}

TEST_F(StoreComponentTest, BadArgumentsAreRefused) {
  // The path is checked before the key, so a call lacking both reports the path.
  EXPECT_EQ(error("get", JsonValue::object()), R"(the argument "path" must be a string)");
  EXPECT_EQ(error("get", {{"path", 5}}), R"(the argument "path" must be a string)");
  EXPECT_EQ(error("get", {{"path", "a.json"}}), R"(the argument "key" must be a string)");
  EXPECT_EQ(error("has", {{"path", "a.json"}, {"key", 1}}),
            R"(the argument "key" must be a string)");
  // `set` needs a value argument, although a JSON null would be accepted as the value.
  EXPECT_EQ(error("set", {{"path", "a.json"}, {"key", "k"}}), R"(the argument "value" is missing)");
  EXPECT_EQ(error("load", {{"path", "a.json"}, {"defaults", JsonValue::array()}}),
            R"(the argument "defaults" must be an object)");
  EXPECT_EQ(error("load", {{"path", "a.json"}, {"autoSave", 100}}),
            R"(the argument "autoSave" must be a boolean)");
  // An unknown command is not handled at all, which is different from being refused with an error.
  EXPECT_FALSE(call_component(*component_, app_, "remove", {{"path", "a.json"}}));
}

TEST_F(StoreComponentTest, PathsOutsideTheFolderAreRefused) {
  const TempFolder outside;
  // These cover an absolute path, a leading "..", and a ".." that climbs above the folder after
  // first going down one level.
  const std::pair<std::string, std::string> cases[] = {
      {(outside.path() / "x.json").string(), "is absolute; give a path inside the store folder"},
      {"../x.json", "leaves the store folder"},
      {"a/../../x.json", "leaves the store folder"},
  };
  for (const auto& [path, why] : cases) {
    // Path checking is shared by reads, writes and `get_store`; each must refuse before touching
    // the disk.
    for (const char* command : {"load", "set", "save", "get_store"}) {
      const std::string message = error(command, {{"path", path}, {"key", "k"}, {"value", 1}});
      EXPECT_NE(message.find(why), std::string::npos) << command << " " << path << ": " << message;
    }
  }
  EXPECT_TRUE(std::filesystem::is_empty(outside.path()));
  // "../x.json" would resolve next to the store folder, inside the temporary folder; nothing must
  // appear there.
  EXPECT_FALSE(std::filesystem::exists(folder_.path() / "x.json"));
}

TEST_F(StoreComponentTest, PathsBeyondTheBoundsMakeNoFolder) {
  std::string deep;
  // This builds 65 nested "z" folders, one more than the depth limit.
  for (int i = 0; i < 65; ++i) deep += "z/";
  // The length case is "z/" plus 4096 bytes, giving 4098 bytes, past the 4096-byte limit.
  const std::pair<std::string, std::string> cases[] = {
      {deep + "f.json", "nests folders deeper than 64 levels"},
      {"z/" + std::string(256, 'n') + "/f.json", "holds a name longer than 255 bytes"},
      {"z/" + std::string(4096, 'n'), "bytes is longer than the limit of 4096 bytes"},
  };
  for (const auto& [path, why] : cases) {
    for (const char* command : {"load", "set", "save", "has"}) {
      const std::string message = error(command, {{"path", path}, {"key", "k"}, {"value", 1}});
      EXPECT_NE(message.find(why), std::string::npos) << command << ": " << message;
    }
  }
  // The bounds are checked before any folder is created, so not even the first "z" exists.
  EXPECT_FALSE(std::filesystem::exists(store_folder() / "z"));
}

// The id of a process that has ended.
pid_t ended_process_id() {
  // The child exits at once and is reaped, so the returned id belongs to no running process.
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

// Gives paths relative to the folder, sorted so listings compare regardless of directory order.
// With the default options the iterator lists a directory link but does not enter it.
std::vector<std::string> listing(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    names.push_back(entry.path().lexically_relative(folder).string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// At start, only regular files named ".store-<id>-<n>-<n>.tmp" whose id is a process that has
// ended are removed, at any depth in the store folder.
TEST_F(StoreComponentTest, StaleTemporaryFilesAreRemovedAtStart) {
  const TempFolder outside;
  const std::string ended = std::to_string(ended_process_id());
  const std::string running = std::to_string(::getpid());
  const std::filesystem::path deep = store_folder() / "a" / "b" / "c";
  std::filesystem::create_directories(deep);
  // This is a directory with a stale name; it is kept, since only files are removed.
  std::filesystem::create_directories(store_folder() / (".store-" + ended + "-0-9.tmp"));
  // These are kept because the process is still running, or because the name lacks the exact form,
  // or because the id is 0.
  const std::string kept[] = {
      "settings.json",
      ".store-" + running + "-0-1.tmp",  // being written by a running process
      ".store-notes.tmp",
      ".store-" + ended + "-1.tmp",
      ".store-" + ended + "-x-1.tmp",
      ".store-" + ended + "-0-1.tmp.json",
      "store-" + ended + "-0-1.tmp",
      ".store-0-0-1.tmp",
  };
  for (const std::string& name : kept) write_text(store_folder() / name, "{}");
  // These stale files sit at three depths, so the clean-up must walk subfolders.
  const std::string stale[] = {
      ".store-" + ended + "-0-123.tmp",
      "a/.store-" + ended + "-1-5.tmp",
      "a/b/c/.store-" + ended + "-2-7.tmp",
  };
  for (const std::string& name : stale) write_text(store_folder() / name, "partial");
  write_text(outside.path() / (".store-" + ended + "-3-1.tmp"), "not ours");
  // Neither link may be followed. The stale-looking file outside the store folder must survive,
  // and the link that has a stale name stays as it is.
  std::filesystem::create_directory_symlink(outside.path(), store_folder() / "linked");
  std::filesystem::create_symlink(outside.path() / (".store-" + ended + "-3-1.tmp"),
                                  store_folder() / (".store-" + ended + "-4-1.tmp"));

  restart();

  std::vector<std::string> expected(std::begin(kept), std::end(kept));
  for (const char* name : {"a", "a/b", "a/b/c", "linked"}) expected.emplace_back(name);
  expected.push_back(".store-" + ended + "-0-9.tmp");
  expected.push_back(".store-" + ended + "-4-1.tmp");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(listing(store_folder()), expected);
  EXPECT_EQ(listing(outside.path()), std::vector<std::string>{".store-" + ended + "-3-1.tmp"});
}

// A store is never named like the temporary files that the clean-up at
// start removes; names that only look alike are kept across a restart.
TEST_F(StoreComponentTest, StoresNamedLikeTemporaryFilesAreRefused) {
  // The first two have the temporary-file form and are refused. The others only look alike,
  // because the id is 0, the pattern differs, or the form names a folder rather than the file, so
  // they are accepted.
  const std::pair<std::string, bool> cases[] = {
      {".store-4000000-0-0.tmp", false},
      {"team/.store-3999999-1-2.tmp", false},
      {".store-0-0-1.tmp", true},
      {".store-notes.tmp", true},
      {".store-3999999-1-2.tmp/state.json", true},
  };
  for (const auto& [path, accepted] : cases) {
    for (const char* command : {"load", "set", "save"}) {
      auto reply = call(command, {{"path", path}, {"key", "k"}, {"value", path}});
      if (accepted) {
        EXPECT_TRUE(reply) << command << " " << path << ": " << reply.error().message();
      } else {
        ASSERT_FALSE(reply) << command << " " << path;
        EXPECT_NE(reply.error().message().find("has the form of the store's temporary files"),
                  std::string::npos)
            << reply.error().message();
      }
    }
  }
  // The refused paths were never created. The accepted ones survive the restart's clean-up with
  // their values.
  restart();
  for (const auto& [path, accepted] : cases) {
    EXPECT_EQ(std::filesystem::exists(store_folder() / path), accepted) << path;
    if (accepted) {
      EXPECT_EQ(ok("get", {{"path", path}, {"key", "k"}}), path);
    }
  }
}

TEST_F(StoreComponentTest, SymbolicLinksBelowTheFolderAreRefused) {
  const TempFolder outside;
  write_text(outside.path() / "secret.json", R"({"secret": 1})");
  std::filesystem::create_directories(store_folder());
  std::filesystem::create_directory_symlink(outside.path(), store_folder() / "linked");
  // This covers a link to a file outside the store folder; the line below adds a link whose target
  // does not exist.
  std::filesystem::create_symlink(outside.path() / "secret.json", store_folder() / "file.json");
  std::filesystem::create_symlink(outside.path() / "new.json", store_folder() / "dangling.json");

  for (const char* path : {"linked/secret.json", "linked/new.json", "file.json", "dangling.json"}) {
    const std::string expected = "store path \"" + std::string(path) +
                                 "\" goes through a symbolic link or a non-regular file";
    // `load` and `save` give the same message, whether the link is a folder in the path or the
    // file itself.
    EXPECT_EQ(error("load", {{"path", path}}), expected);
    EXPECT_EQ(error("save", {{"path", path}}), expected);
  }
  // Nothing outside was read into a store or overwritten, and the dangling target was not created.
  EXPECT_EQ(read_text(outside.path() / "secret.json"), R"({"secret": 1})");
  EXPECT_FALSE(std::filesystem::exists(outside.path() / "new.json"));
}

TEST_F(StoreComponentTest, LinkPlantedAfterLoadingIsNotWrittenThrough) {
  const TempFolder outside;
  write_text(outside.path() / "target.json", "untouched");
  // The store is opened while "sub" does not exist yet.
  ok("load", {{"path", "sub/s.json"}, {"autoSave", false}});
  ok("set", {{"path", "sub/s.json"}, {"key", "a"}, {"value", 1}});
  std::filesystem::create_directories(store_folder());
  // "sub" is replaced by a link after loading, so the check must happen again at save time and not
  // only at load.
  std::filesystem::create_directory_symlink(outside.path(), store_folder() / "sub");
  EXPECT_EQ(error("save", {{"path", "sub/s.json"}}),
            R"(store path "sub/s.json" goes through a symbolic link or a non-regular file)");
  EXPECT_FALSE(std::filesystem::exists(outside.path() / "s.json"));
}

TEST_F(StoreComponentTest, AFifoIsNotOpened) {
  std::filesystem::create_directories(store_folder());
  // Opening a FIFO for reading waits for a writer, so the test would hang if the component opened
  // it.
  ASSERT_EQ(::mkfifo((store_folder() / "pipe.json").c_str(), 0600), 0);
  EXPECT_EQ(error("load", {{"path", "pipe.json"}}),
            R"(store path "pipe.json" goes through a symbolic link or a non-regular file)");
}

TEST_F(StoreComponentTest, ConcurrentCallsKeepEveryChange) {
  std::vector<std::thread> threads;
  // 4 threads each set 50 distinct keys, which gives 200 keys in all, with a save after every
  // tenth change to interleave writes and changes.
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([this, t] {
      for (int i = 0; i < 50; ++i) {
        const std::string key = std::to_string(t) + "-" + std::to_string(i);
        auto reply = call_component(*component_, app_, "set",
                                    {{"path", "shared.json"}, {"key", key}, {"value", i}});
        // The reply must be handled and must have succeeded.
        EXPECT_TRUE(reply && *reply);
        if (i % 10 == 0) call_component(*component_, app_, "save", {{"path", "shared.json"}});
      }
    });
  }
  for (auto& thread : threads) thread.join();
  // No change may be lost between the threads, and the saved file must hold all 200 keys.
  EXPECT_EQ(ok("length", {{"path", "shared.json"}}), 200);
  ok("save", {{"path", "shared.json"}});
  EXPECT_EQ(JsonValue::parse(read_text(store_folder() / "shared.json")).size(), 200u);
}

TEST_F(StoreComponentTest, AFileNameAtTheLengthLimitIsSaved) {
  // At 255 bytes, this is the longest name the path rules accept; it must also be writable on
  // disk.
  const std::string name(255, 'n');
  ok("load", {{"path", name}, {"autoSave", false}});
  ok("set", {{"path", name}, {"key", "a"}, {"value", 1}});
  EXPECT_EQ(ok("save", {{"path", name}}), nullptr);
  EXPECT_EQ(JsonValue::parse(read_text(store_folder() / name)), JsonValue({{"a", 1}}));
}

// Wraps `inner` in `levels` arrays, one at a time, so no recursion is used. For example,
// `nested_arrays(2)` gives [[1]].
JsonValue nested_arrays(std::size_t levels, JsonValue inner = 1) {
  for (std::size_t i = 0; i < levels; ++i) inner = JsonValue::array({std::move(inner)});
  return inner;
}

// Builds the same nesting as text. For example, 3 levels give "[[[]]]".
std::string nested_array_text(std::size_t levels) {
  return std::string(levels, '[') + std::string(levels, ']');
}

TEST_F(StoreComponentTest, DeeplyNestedValuesAreRefusedWithoutCrashing) {
  // Far deeper than a copy or a write could recurse through; moved, never copied.
  auto too_deep = [] { return JsonValue::parse(nested_array_text(1'000'000)); };
  JsonValue set_args = {{"path", "deep.json"}, {"key", "k"}};
  // Assigned from a temporary so the huge value is moved, then moved again into the call.
  set_args["value"] = too_deep();
  EXPECT_EQ(error("set", std::move(set_args)),
            R"(the argument "value" nests deeper than 127 levels)");
  // 128 levels is one past the limit for a value, so it is refused.
  EXPECT_EQ(error("set", {{"path", "deep.json"}, {"key", "k"}, {"value", nested_arrays(128)}}),
            R"(the argument "value" nests deeper than 127 levels)");
  // A value in the defaults sits one level inside the defaults object, so the 128-level limit for
  // defaults allows the same 127-level values.
  JsonValue load_args = {{"path", "deep.json"}, {"defaults", JsonValue::object()}};
  load_args["defaults"]["k"] = too_deep();
  EXPECT_EQ(error("load", std::move(load_args)),
            R"(the argument "defaults" nests deeper than 128 levels)");
  // A refused load leaves no store open.
  EXPECT_EQ(ok("get_store", {{"path", "deep.json"}}), nullptr);

  // The deepest value allowed is saved and read back.
  const JsonValue deepest = nested_arrays(127);
  ok("load", {{"path", "deep.json"}, {"autoSave", false}});
  ok("set", {{"path", "deep.json"}, {"key", "k"}, {"value", deepest}});
  ok("save", {{"path", "deep.json"}});
  // After the restart, the 127-level value is read back from the file, so both the writer and the
  // parser handle the deepest allowed value.
  restart();
  EXPECT_EQ(ok("get", {{"path", "deep.json"}, {"key", "k"}}), deepest);
}

TEST_F(StoreComponentTest, DeeplyNestedFileIsReportedAndLeftAlone) {
  std::filesystem::create_directories(store_folder());
  const std::string text = "{\"k\": " + nested_array_text(1'000'000) + "}";
  write_text(store_folder() / "deep.json", text);
  // The file's own top-level object counts as a level, so its limit is 128 like that of the
  // defaults. The file is left unchanged.
  EXPECT_EQ(error("load", {{"path", "deep.json"}}),
            R"(store file "deep.json" nests deeper than 128 levels)");
  EXPECT_EQ(read_text(store_folder() / "deep.json"), text);
}

TEST(StoreComponent, IdentifierComesFromTheApplicationContext) {
  const TempFolder data;
  // This sets the variable for the whole process; the folder is taken from it when the component
  // initialises.
  ASSERT_EQ(::setenv("XDG_DATA_HOME", data.path().c_str(), 1), 0);
  auto context = build_app_context(AssetTable{});
  ASSERT_TRUE(context) << context.error().message();
  ApplicationSetup setup;
  setup.context = std::make_shared<const AppContext>(std::move(*context));
  auto app = ApplicationHandle::create(std::move(setup));
  StoreSettings settings;
  // The identifier in the settings is set on purpose; the assertions below show that the one from
  // the app context is used instead.
  settings.identifier = "fallback.identifier";
  auto component = make_store_component(std::move(settings));
  ASSERT_TRUE(component->initialize(app, nullptr));
  auto reply = call_component(*component, app, "save", {{"path", "x.json"}});
  // `error()` is only evaluated when the assertion fails, when the reply is empty or holds an
  // error.
  ASSERT_TRUE(reply && *reply) << (*reply).error().message();
  // The folder is the data home, then the identifier, then "stores".
  EXPECT_TRUE(std::filesystem::exists(data.path() / app.context()->config.identifier / "stores" /
                                      "x.json"));
  EXPECT_EQ(app.context()->config.identifier, "ai.velmor.chat");
}

TEST(StoreComponent, FolderComesFromTheXdgDataHome) {
  const TempFolder data;
  ASSERT_EQ(::setenv("XDG_DATA_HOME", data.path().c_str(), 1), 0);
  auto app = ApplicationHandle::create({});
  // With no context and default settings, the folder is the data home, then "ai.velmor.chat", then
  // "stores". Saving an empty store that was never loaded writes "{}".
  auto component = make_store_component();
  ASSERT_TRUE(component->initialize(app, nullptr));
  auto reply = call_component(*component, app, "save", {{"path", "x.json"}});
  ASSERT_TRUE(reply && *reply) << (*reply).error().message();
  EXPECT_EQ(read_text(data.path() / "ai.velmor.chat" / "stores" / "x.json"), "{}");
}

}  // namespace
}  // namespace velmor
