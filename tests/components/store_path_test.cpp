/*
 * Tests the checks that turn a caller's relative store path into a normalised path with its text,
 * folders and file name, and the exact messages given when a path is refused. Refusals cover
 * empty, absolute and escaping paths, NUL characters, the temporary-file name form, and the
 * length, name and depth bounds. `store_data_folder` is checked for how it joins the data home
 * with an identifier.
 */
#include "platform/components/store/store_path.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/components/store/store_folder.hpp"

namespace velmor {
namespace {

// "." parts and repeated or trailing slashes are dropped. Names that merely start with dots, such
// as "..json" or "...", are kept as they are.
TEST(StorePath, NormalisesRelativePaths) {
  const std::pair<std::string_view, std::string> cases[] = {
      {"settings.json", "settings.json"},
      {"team/state.json", "team/state.json"},
      {"./a//b/./c.json", "a/b/c.json"},
      {"a/b/", "a/b"},
      {"..json", "..json"},
      {"a/...", "a/..."},
      {".hidden", ".hidden"},
  };
  for (const auto& [input, text] : cases) {
    auto path = parse_store_path(input);
    ASSERT_TRUE(path) << input << ": " << path.error().message();
    EXPECT_EQ(path->text, text);
  }
  auto nested = parse_store_path("x/y/z.json");
  ASSERT_TRUE(nested);
  EXPECT_EQ(nested->directories, (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(nested->file_name, "z.json");
}

TEST(StorePath, RefusesPathsThatLeaveTheFolder) {
  const std::pair<std::string_view, std::string> cases[] = {
      {"", "store path is empty"},
      {"/etc/passwd",
       R"(store path "/etc/passwd" is absolute; give a path inside the store folder)"},
      {"//x", R"(store path "//x" is absolute; give a path inside the store folder)"},
      {"..", R"(store path ".." leaves the store folder)"},
      {"../x.json", R"(store path "../x.json" leaves the store folder)"},
      {"a/../../x.json", R"(store path "a/../../x.json" leaves the store folder)"},
      {"a/../b.json", R"(store path "a/../b.json" leaves the store folder)"},
      {"a/..", R"(store path "a/.." leaves the store folder)"},
      {".", R"(store path "." names no file)"},
      {"./", R"(store path "./" names no file)"},
      {std::string_view("a\0b", 3), R"(store path "a\u0000b" holds a NUL character)"},
  };
  for (const auto& [input, message] : cases) {
    auto path = parse_store_path(input);
    ASSERT_FALSE(path) << input;
    EXPECT_EQ(path.error().message(), message);
  }
}

// Only the file name itself is matched, and the message quotes the input as given, before
// normalising. An id of 0 or above 2147483647, the largest 32-bit signed value, does not match the
// form. The last two fields may be larger.
TEST(StorePath, RefusesFileNamesOfTheTemporaryFilesForm) {
  const std::pair<std::string_view, std::optional<std::string>> cases[] = {
      {".store-4000000-0-0.tmp", ".store-4000000-0-0.tmp"},
      {"team/.store-3999999-1-2.tmp", "team/.store-3999999-1-2.tmp"},
      {"./a//.store-1-2-3.tmp", "./a//.store-1-2-3.tmp"},
      {".store-2147483647-9999999999999999999-0.tmp",
       ".store-2147483647-9999999999999999999-0.tmp"},
      // Names the start-up clean-up leaves alone.
      {".store-1-2-3.tmp/state.json", std::nullopt},
      {".store-0-1-2.tmp", std::nullopt},
      {".store-2147483648-1-2.tmp", std::nullopt},
      {".store-1-2.tmp", std::nullopt},
      {".store-1-2-x.tmp", std::nullopt},
      {".store-1-2-3.tmp.json", std::nullopt},
      {"store-1-2-3.tmp", std::nullopt},
  };
  for (const auto& [input, refused] : cases) {
    auto path = parse_store_path(input);
    if (!refused) {
      EXPECT_TRUE(path) << input << ": " << path.error().message();
      continue;
    }
    ASSERT_FALSE(path) << input;
    EXPECT_EQ(path.error().message(),
              "store path \"" + *refused +
                  "\" has the form of the store's temporary files, which are removed at start; "
                  "choose another name");
  }
}

std::string repeated(std::string_view part, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += part;
  return text;
}

TEST(StorePath, BoundsLengthNamesAndDepth) {
  const std::string name_255(255, 'n');
  const std::string name_256(256, 'n');
  // This is 65 folder parts before the file name, one past the limit of 64.
  const std::string folders_65 = repeated("d/", 65) + "f.json";
  const struct {
    std::string input;
    std::optional<std::string> error;  // none: accepted
  } cases[] = {
      {repeated("./", 2045) + "f.json", std::nullopt},
      {repeated("./", 2045) + "ff.json",
       "store path of 4097 bytes is longer than the limit of 4096 bytes"},
      {repeated("z/", 50000) + "f.json",
       "store path of 100006 bytes is longer than the limit of 4096 bytes"},
      {name_255, std::nullopt},
      {"a/" + name_255 + "/b.json", std::nullopt},
      {name_256, "store path \"" + name_256 + "\" holds a name longer than 255 bytes"},
      {"a/" + name_256 + "/b.json",
       "store path \"a/" + name_256 + "/b.json\" holds a name longer than 255 bytes"},
      {repeated("d/", 64) + "f.json", std::nullopt},
      {folders_65, "store path \"" + folders_65 + "\" nests folders deeper than 64 levels"},
  };
  for (const auto& c : cases) {
    auto path = parse_store_path(c.input);
    if (!c.error) {
      EXPECT_TRUE(path) << c.input.substr(0, 80) << ": " << path.error().message();
      continue;
    }
    ASSERT_FALSE(path) << c.input.substr(0, 80);
    EXPECT_EQ(path.error().message(), *c.error);
  }
}

TEST(StoreDataFolder, IsTheApplicationsFolderInTheUserDataFolder) {
  // "/data" need not exist; the folder is only computed, not created.
  ASSERT_EQ(::setenv("XDG_DATA_HOME", "/data", 1), 0);
  auto folder = store_data_folder("ai.velmor.chat");
  ASSERT_TRUE(folder) << folder.error().message();
  EXPECT_EQ(folder->string(), "/data/ai.velmor.chat/stores");
  // An identifier that is empty, "." or "..", or that holds a slash, is refused, because it would
  // not name a single folder below the data home.
  for (std::string_view identifier : {"", ".", "..", "../x", "a/b"}) {
    EXPECT_FALSE(store_data_folder(identifier)) << identifier;
  }
}

}  // namespace
}  // namespace velmor
