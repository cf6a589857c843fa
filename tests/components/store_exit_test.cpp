// Automatic saves still pending when the process ends reach the disk. The
// shell never destroys its components: it ends the process with std::exit,
// or with _Exit or exec after calling flush_automatic_saves.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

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

// Writes of files past `bytes` fail with EFBIG ("File too large"), as on a
// full disk. Standard error, a file in death tests, stays below the limit.
void limit_file_size(rlim_t bytes) {
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit{};
  if (::getrlimit(RLIMIT_FSIZE, &limit) != 0) std::_Exit(6);
  limit.rlim_cur = bytes;
  if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) std::_Exit(6);
}

void lift_file_size_limit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_FSIZE, &limit) != 0) std::_Exit(6);
  limit.rlim_cur = limit.rlim_max;
  if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) std::_Exit(6);
}

const std::string kLargeValue(64 * 1024, 'v');  // beyond the limit of the failing writes
constexpr rlim_t kFailingWriteLimit = 16 * 1024;

// One line for the failures, however many tries fail.
const char* const kOneFailureLine = "^store save failed: [^\n]*File too large\n$";

// An automatic save that failed (writes of the store file fail, as on a full
// disk) leaves the change pending: once writing works again, it is written
// by the exit flush or by the saver's next try.
TEST(StoreExit, AChangeWhoseSaveFailedIsWrittenOnceWritingWorks) {
  const struct {
    const char* name;
    void (*end)(const std::filesystem::path& file);
  } cases[] = {
      {"by the exit flush", [](const std::filesystem::path&) { std::exit(0); }},
      {"by a later try",
       [](const std::filesystem::path& file) {
         const auto guard = std::chrono::steady_clock::now() + std::chrono::minutes(5);
         // Not !=: a missing file reads as discarded, which is neither equal nor unequal.
         while (!(read_json(file) == JsonValue({{"saved", kLargeValue}}))) {
           if (std::chrono::steady_clock::now() > guard) std::_Exit(5);
           std::this_thread::sleep_for(std::chrono::milliseconds(20));
         }
         std::_Exit(0);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const testing::TempFolder folder;
    const std::filesystem::path file = folder.path() / "exit.json";
    EXPECT_EXIT(
        {
          auto* stores = new StoreCollection(folder.path(), std::chrono::hours(1));
          set_saved(*stores, kLargeValue);
          limit_file_size(kFailingWriteLimit);
          for (int attempt = 0; attempt < 3; ++attempt) flush_automatic_saves();
          if (std::filesystem::exists(file)) std::_Exit(4);
          lift_file_size_limit();
          c.end(file);
        },
        ::testing::ExitedWithCode(0), kOneFailureLine);
    EXPECT_TRUE(read_json(file) == JsonValue({{"saved", kLargeValue}}))
        << "the value is not on disk";
  }
}

// A save that succeeds ends a streak of failures: the next failure is told again.
TEST(StoreExit, EachStreakOfFailedSavesIsToldOnce) {
  const testing::TempFolder folder;
  EXPECT_EXIT(
      {
        auto* stores = new StoreCollection(folder.path(), std::chrono::hours(1));
        for (const char* value : {"first", "second"}) {
          set_saved(*stores, kLargeValue + value);
          limit_file_size(kFailingWriteLimit);
          for (int attempt = 0; attempt < 3; ++attempt) flush_automatic_saves();
          lift_file_size_limit();
          flush_automatic_saves();
        }
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0),
      "^store save failed: [^\n]*File too large\nstore save failed: [^\n]*File too large\n$");
  EXPECT_TRUE(read_json(folder.path() / "exit.json") ==
              JsonValue({{"saved", kLargeValue + "second"}}));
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
