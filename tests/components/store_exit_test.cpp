// Automatic saves still pending when the process ends reach the disk. The
// shell never destroys its components: it ends the process with std::exit,
// or with _Exit or exec after calling finish_automatic_saves.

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

// An automatic save an hour away, in a collection that is never destroyed.
void change_and_leak(const std::filesystem::path& folder) {
  auto* stores = new StoreCollection(folder, std::chrono::hours(1));
  auto changed = stores->modify("exit.json", [](JsonValue& data, const JsonValue&) {
    data["saved"] = true;
    return JsonValue();
  });
  if (!changed) std::_Exit(3);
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

TEST(StoreExit, FinishingBeforeAnAbruptEndWritesThem) {
  const testing::TempFolder folder;
  EXPECT_EXIT(
      {
        change_and_leak(folder.path());
        finish_automatic_saves();
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(read_json(folder.path() / "exit.json"), JsonValue({{"saved", true}}));
}

TEST(StoreExit, WithoutFinishingAnAbruptEndLosesThem) {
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
