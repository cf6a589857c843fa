// Automatic saves still pending when the process ends reach the disk. The
// shell never destroys its components: it ends the process with std::exit,
// or with _Exit or exec after calling flush_automatic_saves.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/components/store/store_collection.hpp"
#include "temp_folder.hpp"

namespace velmor {
namespace {

JsonValue read_json(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return JsonValue::parse(text.str(), nullptr, false);
}

void set_saved(StoreCollection& stores, JsonValue value) {
  auto changed = stores.modify("exit.json", [&](JsonValue& data, const JsonValue&) {
    data["saved"] = value;
    return JsonValue();
  });
  if (!changed) std::_Exit(3);
}

// An automatic save an hour away, in a collection that is never destroyed.
StoreCollection& change_and_leak(const std::filesystem::path& folder) {
  auto* stores = new StoreCollection(folder, std::chrono::hours(1));
  set_saved(*stores, true);
  return *stores;
}

TEST(StoreExit, PendingAutomaticSavesAreWrittenWhenTheProcessExits) {
  const testing::TempFolder folder;
  EXPECT_EXIT(
      {
        change_and_leak(folder.path());
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(read_json(folder.path() / "exit.json"), JsonValue({{"saved", true}}));
}

TEST(StoreExit, FlushingBeforeAnAbruptEndWritesThem) {
  const testing::TempFolder folder;
  EXPECT_EXIT(
      {
        change_and_leak(folder.path());
        flush_automatic_saves();
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(read_json(folder.path() / "exit.json"), JsonValue({{"saved", true}}));
}

// A planned end that does not come (an installer that did not start): the
// store goes on saving, and the normal exit writes the later change.
TEST(StoreExit, FlushingLeavesTheStoresSaving) {
  const testing::TempFolder folder;
  EXPECT_EXIT(
      {
        StoreCollection& stores = change_and_leak(folder.path());
        flush_automatic_saves();
        if (read_json(folder.path() / "exit.json") != JsonValue({{"saved", true}})) std::_Exit(4);
        flush_automatic_saves();
        set_saved(stores, "later");
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(read_json(folder.path() / "exit.json"), JsonValue({{"saved", "later"}}));
}

TEST(StoreExit, WithoutFlushingAnAbruptEndLosesThem) {
  const testing::TempFolder folder;
  EXPECT_EXIT(
      {
        change_and_leak(folder.path());
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "exit.json"));
}

}  // namespace
}  // namespace velmor
