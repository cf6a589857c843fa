#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <thread>

#include "platform/fs/file.hpp"
#include "tests/support/test_support.hpp"

namespace velmor {
namespace {

// Points HOME and XDG_CONFIG_HOME at a temporary folder for one test.
class DownloadsFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("HOME", (dir_.path() / "home").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (dir_.path() / "config").c_str(), 1);
    std::filesystem::create_directories(dir_.path() / "home");
    std::filesystem::create_directories(dir_.path() / "config");
  }
  void write_user_dirs(const std::string& text) {
    std::ofstream(dir_.path() / "config" / "user-dirs.dirs") << text;
  }
  std::filesystem::path home() const { return dir_.path() / "home"; }

  testing::TempDir dir_;
};

TEST_F(DownloadsFolderTest, ReadsXdgDownloadDir) {
  struct Case {
    std::string line;
    std::filesystem::path expected;
  };
  const Case cases[] = {
      {"XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"", home() / "Downloads"},
      {"XDG_DOWNLOAD_DIR=\"$HOME/T\\\"el\\\"echarge\"", home() / "T\"el\"echarge"},
      {"  XDG_DOWNLOAD_DIR = \"/srv/files\"", "/srv/files"},
      {"XDG_DOWNLOAD_DIR=\"$HOME/\"", home()},
      {"XDG_DOWNLOAD_DIR=\"$HOMEBOY/x\"", home() / "Downloads"},
      {"XDG_DOWNLOAD_DIR=\"relative/x\"", home() / "Downloads"},
      {"# XDG_DOWNLOAD_DIR=\"/commented\"", home() / "Downloads"},
      {"XDG_DOCUMENTS_DIR=\"$HOME/Documents\"", home() / "Downloads"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    write_user_dirs("XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n" + c.line + "\n");
    auto folder = downloads_folder();
    ASSERT_TRUE(folder) << folder.error().message();
    EXPECT_EQ(*folder, c.expected);
  }
}

TEST_F(DownloadsFolderTest, FallbackIsCreatedWhenMissing) {
  auto folder = downloads_folder();
  ASSERT_TRUE(folder) << folder.error().message();
  EXPECT_EQ(*folder, home() / "Downloads");
  EXPECT_TRUE(std::filesystem::is_directory(home() / "Downloads"));
}

TEST_F(DownloadsFolderTest, FallbackBlockedByAPlainFileFails) {
  std::ofstream(home() / "Downloads") << "in the way";
  EXPECT_FALSE(downloads_folder());
}

TEST(CreateNewFile, TellsAlreadyExistsApart) {
  testing::TempDir dir;
  auto created = create_new_file(dir.path() / "a.txt");
  ASSERT_TRUE(created) << created.error().message();
  ASSERT_TRUE(write_all(*created, "first"));

  auto again = create_new_file(dir.path() / "a.txt");
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().kind(), ErrorKind::already_exists);
  std::filesystem::create_directory(dir.path() / "folder");
  EXPECT_EQ(create_new_file(dir.path() / "folder").error().kind(), ErrorKind::already_exists);

  auto missing = create_new_file(dir.path() / "missing" / "a.txt");
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().kind(), ErrorKind::already_exists);
  auto below_file = create_new_file(dir.path() / "a.txt" / "b.txt");
  ASSERT_FALSE(below_file);
  EXPECT_NE(below_file.error().kind(), ErrorKind::already_exists);

  EXPECT_TRUE(remove_file(dir.path() / "a.txt"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "a.txt"));
  EXPECT_FALSE(remove_file(dir.path() / "a.txt"));
}

TEST(PrintErrorLine, LinesFromConcurrentThreadsNeverInterleave) {
  testing::StderrCapture capture;
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < 200; ++i)
        print_error_line(std::string(100 + t * 50, static_cast<char>('a' + t)));
    });
  }
  for (auto& thread : threads) thread.join();
  std::istringstream text(capture.finish());
  int lines = 0;
  for (std::string line; std::getline(text, line); ++lines) {
    ASSERT_FALSE(line.empty());
    int t = line[0] - 'a';
    EXPECT_EQ(line, std::string(100 + t * 50, line[0]));
  }
  EXPECT_EQ(lines, 8 * 200);
}

}  // namespace
}  // namespace velmor
