/*
 * Tests folder lookup and file helpers with the environment under the test's control.
 * DownloadsFolderTest points HOME and XDG_CONFIG_HOME into a fresh TempDir before each test, so
 * downloads_folder reads a user-dirs.dirs the test writes and falls back to home/Downloads.
 * Further tests check the data and cache folders against HOME and the XDG variables and the error
 * kinds of create_new_file. Others check that print_error_line escapes text and writes whole
 * lines, and what File::close reports.
 */
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>

#include "platform/core/printable_line.hpp"
#include "platform/fs/file.hpp"
#include "platform/fs/xdg_folders.hpp"
#include "tests/support/test_support.hpp"

namespace velmor {
namespace {

// Points HOME and XDG_CONFIG_HOME at a temporary folder for one test.
class DownloadsFolderTest : public ::testing::Test {
 protected:
  // The variables are overwritten for every test, and both folders exist so the fallback can be
  // created inside home and the configuration file can be written.
  void SetUp() override {
    ::setenv("HOME", (dir_.path() / "home").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (dir_.path() / "config").c_str(), 1);
    std::filesystem::create_directories(dir_.path() / "home");
    std::filesystem::create_directories(dir_.path() / "config");
  }
  // Each call truncates the file, so a case sees only its own text.
  void write_user_dirs(const std::string& text) {
    std::ofstream(dir_.path() / "config" / "user-dirs.dirs") << text;
  }
  std::filesystem::path home() const { return dir_.path() / "home"; }

  // The paths in HOME and XDG_CONFIG_HOME point into this folder, which lives as long as the test.
  testing::TempDir dir_;
};

TEST_F(DownloadsFolderTest, FallbackIsCreatedWhenMissing) {
  // With no user-dirs.dirs at all, the lookup gives home/Downloads and creates it.
  auto folder = downloads_folder();
  ASSERT_TRUE(folder) << folder.error().message();
  EXPECT_EQ(*folder, home() / "Downloads");
  EXPECT_TRUE(std::filesystem::is_directory(home() / "Downloads"));
}

TEST_F(DownloadsFolderTest, FallbackBlockedByAPlainFileFails) {
  std::ofstream(home() / "Downloads") << "in the way";
  // A plain file at the fallback path makes the lookup fail instead of returning a path that is no
  // folder.
  EXPECT_FALSE(downloads_folder());
}

// A folder once read is kept while the file names none, so this test comes
// after those of the fallback and its cases without a folder come first.
// Each case changes the file in place: a change applies to the next call.
// The values are read as GLib reads them.
TEST_F(DownloadsFolderTest, ReadsXdgDownloadDir) {
  struct Case {
    std::string line;
    std::filesystem::path expected;
    bool fallback;  // created when missing; a configured folder never is
  };
  // Worked cases: relative, commented and absent values give the fallback; "$HOMEBOY/x" replaces
  // only the literal $HOME, giving home/"BOY/x"; a trailing slash or carriage return is dropped;
  // escaped quotes are kept as written; the last line wins unless it is unclosed.
  const Case cases[] = {
      {"XDG_DOWNLOAD_DIR=\"relative/x\"", home() / "Downloads", true},
      {"# XDG_DOWNLOAD_DIR=\"/commented\"", home() / "Downloads", true},
      {"XDG_DOCUMENTS_DIR=\"$HOME/Documents\"", home() / "Downloads", true},
      {"XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"", home() / "Downloads", false},
      {"XDG_DOWNLOAD_DIR=\"$HOME/Fetched Files\"", home() / "Fetched Files", false},
      {"  XDG_DOWNLOAD_DIR = \"/srv/files\"", "/srv/files", false},
      {"XDG_DOWNLOAD_DIR=\"$HOME/\"", home(), false},
      {"XDG_DOWNLOAD_DIR=\"$HOMEBOY/x\"", home() / "BOY/x", false},
      {"XDG_DOWNLOAD_DIR=\"/srv/files/\"\r", "/srv/files", false},
      {"XDG_DOWNLOAD_DIR=\"/srv/a\\\"b\" # \"c\"", "/srv/a\\\"b\" # \"c", false},
      {"XDG_DOWNLOAD_DIR=\"/srv/one\"\nXDG_DOWNLOAD_DIR=\"/srv/two\"", "/srv/two", false},
      {"XDG_DOWNLOAD_DIR=\"/srv/three\"\nXDG_DOWNLOAD_DIR=\"/unclosed", "/srv/three", false},
      // A file that names no folder keeps the last one read.
      {"XDG_DOWNLOAD_DIR=\"relative/x\"", "/srv/three", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // A desktop line always comes first, so the download line is never the only entry.
    write_user_dirs("XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n" + c.line + "\n");
    // Removing the fallback before each lookup lets `fallback` show whether this very call created
    // it.
    std::filesystem::remove_all(home() / "Downloads");
    auto folder = downloads_folder();
    ASSERT_TRUE(folder) << folder.error().message();
    EXPECT_EQ(*folder, c.expected);
    EXPECT_EQ(std::filesystem::exists(home() / "Downloads"), c.fallback);
  }
}

// Lookups on several threads while another thread keeps switching the
// configured folder between two: each lookup gives one of the two.
TEST_F(DownloadsFolderTest, LookupsWhileTheFolderChangesGiveTheOldOrTheNew) {
  const std::filesystem::path folders[] = {dir_.path() / "first", dir_.path() / "second"};
  const std::filesystem::path file = dir_.path() / "config" / "user-dirs.dirs";
  // Replaced whole, so that a reader finds either file complete.
  auto configure = [&](const std::filesystem::path& folder) {
    // The new text is written beside the file and renamed over it; rename replaces the name in one
    // step, so a reader never finds a partial file.
    std::ofstream(file.string() + ".new") << "XDG_DOWNLOAD_DIR=\"" << folder.string() << "\"\n";
    std::filesystem::rename(file.string() + ".new", file);
  };
  configure(folders[0]);

  constexpr int kReaders = 6;
  constexpr int kLookups = 3000;
  std::atomic<int> readers_done = 0;
  std::mutex mutex;
  std::vector<std::string> others;
  std::thread writer([&] {
    // The writer starts at i = 1 because the first folder is already set, and alternates until
    // every reader has finished.
    for (int i = 1; readers_done < kReaders; ++i) configure(folders[i % 2]);
  });
  std::vector<std::thread> readers;
  for (int r = 0; r < kReaders; ++r) {
    readers.emplace_back([&] {
      for (int i = 0; i < kLookups; ++i) {
        auto folder = downloads_folder();
        // An error or any folder other than the two is recorded under the mutex, as several
        // readers may hit one at once.
        if (!folder || (*folder != folders[0] && *folder != folders[1])) {
          std::lock_guard lock(mutex);
          others.push_back(folder ? folder->string() : folder.error().message());
        }
      }
      ++readers_done;
    });
  }
  for (auto& reader : readers) reader.join();
  writer.join();
  EXPECT_TRUE(others.empty()) << others.size() << " lookups gave another folder, such as \""
                              << printable_line(others.front()) << "\"";
}

// Sets the variable, or removes it for null.
void set_variable(const char* name, const char* value) {
  if (value) {
    ::setenv(name, value, 1);
  } else {
    ::unsetenv(name);
  }
}

TEST(XdgFolders, DataAndCacheFoldersFollowTheEnvironment) {
  // The account's home from the password database is the expected base when HOME is unset or
  // relative.
  const std::filesystem::path account = ::getpwuid(::getuid())->pw_dir;
  struct Case {
    const char* home;
    const char* data_home;  // the same for XDG_CACHE_HOME
    std::filesystem::path data;
    std::filesystem::path cache;
  };
  // An empty or relative XDG value is ignored like an unset one; an absolute one is used as given.
  const Case cases[] = {
      {"/home/u", "/xdg", "/xdg", "/xdg"},
      {"/home/u", nullptr, "/home/u/.local/share", "/home/u/.cache"},
      {"/home/u", "", "/home/u/.local/share", "/home/u/.cache"},
      {"/home/u", "relative/xdg", "/home/u/.local/share", "/home/u/.cache"},
      {nullptr, nullptr, account / ".local/share", account / ".cache"},
      {"relative", nullptr, account / ".local/share", account / ".cache"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.home ? c.home : "(unset)") + " " +
                 (c.data_home ? c.data_home : "(unset)"));
    set_variable("HOME", c.home);
    set_variable("XDG_DATA_HOME", c.data_home);
    set_variable("XDG_CACHE_HOME", c.data_home);
    auto data = user_data_folder();
    auto cache = user_cache_folder();
    ASSERT_TRUE(data && cache);
    EXPECT_EQ(*data, c.data);
    EXPECT_EQ(*cache, c.cache);
  }
}

// Both an existing file and an existing folder count as already_exists; a missing parent or a
// parent that is a file gives another kind.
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
  // Removing a file that is gone reports failure.
  EXPECT_FALSE(remove_file(dir.path() / "a.txt"));
}

TEST(PrintErrorLine, LinesFromConcurrentThreadsNeverInterleave) {
  testing::StderrCapture capture;
  std::vector<std::thread> threads;
  // Each thread prints lines of its own letter and length 100 + 50·t, so any interleaving shows as
  // a foreign letter or a wrong length.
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
  // Eight threads of 200 lines give exactly 1600 whole lines.
  EXPECT_EQ(lines, 8 * 200);
}

TEST(PrintErrorLine, WritesOneLineOfPrintableText) {
  struct Case {
    std::string text;
    std::string printed;
  };
  const Case cases[] = {
      {"plain text: 404 (Not Found)", "plain text: 404 (Not Found)"},
      {"Bad\x1b[2J", "Bad\\x1b[2J"},
      {"404 Not\rFound \x1b[31mRED", "404 Not\\x0dFound \\x1b[31mRED"},
      {"one\ntwo\tthree\x7f", "one\\x0atwo\\x09three\\x7f"},
      {std::string("nul\0byte", 8), "nul\\x00byte"},
      {"C1 \xc2\x85 and \xc2\x9b", "C1 \\u{85} and \\u{9b}"},
      {"separators \xe2\x80\xa8 \xe2\x80\xa9", "separators \\u{2028} \\u{2029}"},
      {"invalid \xff\xc3 bytes", "invalid \\xff\\xc3 bytes"},
      {"Gr\xc3\xbc\xc3\x9f"
       "e \xe2\x80\x93 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80",
       "Gr\xc3\xbc\xc3\x9f"
       "e \xe2\x80\x93 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80"},
      {R"(quoted "a\"b" C:\path)", R"(quoted "a\"b" C:\path)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.printed);
    EXPECT_EQ(printable_line(c.text), c.printed);
    // Both the escaping helper and the printed line are checked, the latter with exactly one
    // trailing newline.
    testing::StderrCapture capture;
    print_error_line(c.text);
    EXPECT_EQ(capture.finish(), c.printed + "\n");
  }
}

TEST(File, CloseReportsTheSystemsError) {
  testing::TempDir dir;
  auto created = create_new_file(dir.path() / "a.txt");
  ASSERT_TRUE(created);
  EXPECT_TRUE(created->close());
  EXPECT_FALSE(created->is_open());
  // Closing again succeeds because the descriptor was already released.
  EXPECT_TRUE(created->close());  // nothing left to close

  // A descriptor number beyond the limit of open files is never open.
  File never_opened(1 << 30);
  Status closed = never_opened.close();
  ASSERT_FALSE(closed);
  // The message pairs a fixed prefix with the system's text for EBADF.
  EXPECT_EQ(closed.error().message(), "cannot close the file: Bad file descriptor");
  EXPECT_FALSE(never_opened.is_open());
}

}  // namespace
}  // namespace velmor
