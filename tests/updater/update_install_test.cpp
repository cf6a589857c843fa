#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <functional>

#include "platform/updater/updater.hpp"
#include "platform/updater/zip_extract.hpp"
#include "tests/support/test_support.hpp"
#include "tests/updater/updater_test_support.hpp"

namespace velmor {
namespace {

namespace fs = std::filesystem;
using test::as_bytes;

struct ZipEntry {
  std::string name;
  std::string content;
  mode_t mode = S_IFREG | 0644;
};

std::string make_zip(const fs::path& folder, const std::vector<ZipEntry>& entries) {
  const fs::path path = folder / "archive.zip";
  fs::remove(path);
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_EXCL, &error);
  EXPECT_NE(archive, nullptr);
  for (const ZipEntry& entry : entries) {
    zip_source_t* source =
        zip_source_buffer(archive, entry.content.data(), entry.content.size(), 0);
    const zip_int64_t index =
        (entry.mode & S_IFMT) == S_IFDIR
            ? zip_dir_add(archive, entry.name.c_str(), ZIP_FL_ENC_UTF_8)
            : zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if ((entry.mode & S_IFMT) == S_IFDIR) zip_source_free(source);
    EXPECT_GE(index, 0) << entry.name;
    zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                     static_cast<zip_uint32_t>(entry.mode) << 16);
  }
  EXPECT_EQ(zip_close(archive), 0);
  return test::read_file(path);
}

std::vector<std::string> listing(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    names.push_back(fs::relative(entry.path(), folder).string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class UpdateInstall : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TMPDIR", folder_.path().c_str(), 1);
    fs::create_directory(keys_);
    key_ = test::make_minisign_key(keys_, "release");
    update_.version = "1.3.0";
    update_.app_name = "velmor";
    update_.arguments = {"--minimized", "a b"};
    update_.config.pubkey = key_.pubkey_base64;
    update_.config.require_signed_version = true;
  }

  void sign(std::string_view package) {
    update_.signature =
        test::minisign_signature(key_, keys_, package, "timestamp:1\tversion:1.3.0");
  }

  // Runs the installation in a child process, since a started installer ends it.
  int install_in_child(std::string_view package, const std::function<void()>& before = {}) {
    const pid_t child = fork();
    if (child == 0) {
      if (before) before();
      const Status status = updater_install(update_, as_bytes(package));
      if (!status.ok())
        test::write_file(folder_.path() / "install-error", status.error().message());
      _exit(3);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::vector<fs::path> update_folders() const {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder_.path())) {
      if (entry.path().filename().string().starts_with("velmor-1.3.0-updater-"))
        found.push_back(entry.path());
    }
    return found;
  }

  test::SavedVariable tmpdir_{"TMPDIR"};
  test::SavedVariable system_root_{"SYSTEMROOT"};
  test::SavedVariable path_{"PATH"};
  testing::TempDir folder_;
  fs::path keys_ = folder_.path() / "keys";
  test::MinisignKey key_;
  AvailableUpdate update_;
};

TEST_F(UpdateInstall, ZipInstallerStartsWithItsArgumentsAndTheProcessEnds) {
  const fs::path marker = folder_.path() / "marker";
  const fs::path cleanup = folder_.path() / "cleanup";
  update_.before_exit = [cleanup] { test::write_file(cleanup, "done"); };
  const std::string script =
      "#!/bin/sh\nprintf '%s\\n' \"$@\"" + test::shell_output_to(marker) + "\n";
  const std::string package =
      make_zip(folder_.path(), {{"readme.txt", "read me"},
                                {"sub/", "", S_IFDIR | 0755},
                                {"sub/inner.exe", "not this one", S_IFREG | 0755},
                                {"setup.exe", script, S_IFREG | 0755}});
  sign(package);

  EXPECT_EQ(install_in_child(package), 0) << test::read_file(folder_.path() / "install-error");
  EXPECT_EQ(test::wait_for_file(marker), "/P\n/UPDATE\n/R\n/ARGS\n--minimized\na b\n");
  EXPECT_TRUE(fs::exists(cleanup));
  const auto folders = update_folders();
  ASSERT_EQ(folders.size(), 1u);
  EXPECT_EQ(folders[0].filename().string().size(), std::string("velmor-1.3.0-updater-").size() + 6);
  EXPECT_TRUE(fs::exists(folders[0] / "sub" / "inner.exe"));
}

// An archive made on Windows records DOS attributes only; its installer
// still starts.
TEST_F(UpdateInstall, ZipInstallerWithoutUnixPermissionsStarts) {
  const fs::path marker = folder_.path() / "marker";
  const std::string script =
      "#!/bin/sh\nprintf '%s\\n' \"$@\"" + test::shell_output_to(marker) + "\n";
  const fs::path path = folder_.path() / "windows.zip";
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_EXCL, &error);
  ASSERT_NE(archive, nullptr);
  zip_source_t* source = zip_source_buffer(archive, script.data(), script.size(), 0);
  const zip_int64_t index = zip_file_add(archive, "setup.exe", source, ZIP_FL_ENC_UTF_8);
  ASSERT_GE(index, 0);
  zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_DOS,
                                   0x20);
  ASSERT_EQ(zip_close(archive), 0);
  const std::string package = test::read_file(path);
  sign(package);
  update_.config.install_mode = InstallMode::basic_ui;

  EXPECT_EQ(install_in_child(package), 0) << test::read_file(folder_.path() / "install-error");
  EXPECT_EQ(test::wait_for_file(marker), "/UPDATE\n/ARGS\n--minimized\na b\n");
}

TEST_F(UpdateInstall, TheInstallerInheritsNoOpenFiles) {
  const fs::path marker = folder_.path() / "marker";
  const std::string script =
      "#!/bin/sh\nif [ -e /proc/$$/fd/17 ]; then echo inherited; else echo "
      "closed; fi" +
      test::shell_output_to(marker) + "\n";
  const std::string package = make_zip(folder_.path(), {{"setup.exe", script, S_IFREG | 0755}});
  sign(package);

  const int exit_code = install_in_child(package, [] {
    int ends[2];
    if (pipe(ends) == 0) dup2(ends[0], 17);
  });
  EXPECT_EQ(exit_code, 0) << test::read_file(folder_.path() / "install-error");
  EXPECT_EQ(test::wait_for_file(marker), "closed\n");
}

TEST_F(UpdateInstall, MsiStartsTheInstallerProgramUnderSystemRoot) {
  const fs::path marker = folder_.path() / "marker";
  const fs::path system32 = folder_.path() / "Windows" / "System32";
  fs::create_directories(system32);
  test::write_file(system32 / "msiexec.exe",
                   "#!/bin/sh\nprintf '%s\\n' \"$@\"" + test::shell_output_to(marker) + "\n");
  fs::permissions(system32 / "msiexec.exe", fs::perms::owner_all);
  setenv("SYSTEMROOT", (folder_.path() / "Windows").c_str(), 1);
  update_.config.install_mode = InstallMode::quiet;
  const std::string package = std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + "msi body";
  sign(package);

  EXPECT_EQ(install_in_child(package), 0) << test::read_file(folder_.path() / "install-error");
  const auto folders = update_folders();
  ASSERT_EQ(folders.size(), 1u);
  const fs::path msi = folders[0] / "velmor-1.3.0-installer.msi";
  EXPECT_EQ(
      test::wait_for_file(marker),
      "/i\n" + msi.string() +
          "\n/quiet\n/promptrestart\nAUTOLAUNCHAPP=True\nLAUNCHAPPARGS=--minimized \"a b\"\n");
  EXPECT_EQ(test::read_file(msi), package);
}

TEST_F(UpdateInstall, StartFailuresGiveTheResultTexts) {
  const std::string exe = "MZ\x90\x00 not a program here";
  sign(exe);
  Status status = updater_install(update_, as_bytes(exe));
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().message(),
            "An attempt was made to load a program with an incorrect format.");

  const std::string msi = std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  sign(msi);
  const struct {
    std::optional<fs::path> system_root;
    const char* text;
  } cases[] = {
      {std::nullopt, "The system cannot find the file specified."},
      {folder_.path() / "NoWindows", "The system cannot find the path specified."},
      {folder_.path() / "Windows", "Access is denied."},
  };
  fs::create_directories(folder_.path() / "Windows" / "System32");
  test::write_file(folder_.path() / "Windows" / "System32" / "msiexec.exe", "#!/bin/sh\n");
  fs::permissions(folder_.path() / "Windows" / "System32" / "msiexec.exe", fs::perms::owner_read);
  setenv("PATH", folder_.path().c_str(), 1);
  for (const auto& c : cases) {
    if (c.system_root) {
      setenv("SYSTEMROOT", c.system_root->c_str(), 1);
    } else {
      unsetenv("SYSTEMROOT");
    }
    status = updater_install(update_, as_bytes(msi));
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().message(), c.text);
  }
}

TEST_F(UpdateInstall, NothingUnverifiedIsWritten) {
  const std::string package =
      make_zip(folder_.path(), {{"setup.exe", "#!/bin/sh\n", S_IFREG | 0755}});
  sign(package + "tampered");
  EXPECT_FALSE(updater_install(update_, as_bytes(package)).ok());
  EXPECT_TRUE(update_folders().empty());
}

TEST_F(UpdateInstall, PackageKindAndArchiveContentFailures) {
  const struct {
    std::string package;
    std::string message;
  } cases[] = {
      {"M", "invalid updater binary format"},
      {"\x7F"
       "ELF binary",
       "invalid updater binary format"},
      {make_zip(folder_.path(),
                {{"readme.txt", "x"}, {"sub/", "", S_IFDIR | 0755}, {"sub/setup.exe", "x"}}),
       "binary for the current target not found in the archive"},
      {make_zip(folder_.path(), {{"setup.exe", "x"}, {"../evil.exe", "x"}}),
       "refusing to extract archive entry \"../evil.exe\": names with \"..\" components are not "
       "extracted"},
  };
  for (const auto& c : cases) {
    sign(c.package);
    const Status status = updater_install(update_, as_bytes(c.package));
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().message(), c.message);
  }
  EXPECT_FALSE(fs::exists(folder_.path() / "evil.exe"));
}

TEST(ExtractZip, RefusesEntriesThatLeaveTheFolderAndExtractsNothing) {
  testing::TempDir folder;
  const fs::path target = folder.path() / "target";
  const struct {
    ZipEntry entry;
    std::string reason;
  } cases[] = {
      {{"../up.exe", "x"}, "names with \"..\" components are not extracted"},
      {{"a/../../up.exe", "x"}, "names with \"..\" components are not extracted"},
      {{"a\\..\\..\\up.exe", "x"}, "names with \"..\" components are not extracted"},
      {{"/tmp/abs.exe", "x"}, "absolute names are not extracted"},
      {{"C:\\abs.exe", "x"}, "absolute names are not extracted"},
      {{"link.exe", "/etc/passwd", S_IFLNK | 0777}, "links are not extracted"},
  };
  for (const auto& c : cases) {
    fs::create_directory(target);
    const std::string archive = make_zip(folder.path(), {{"first.txt", "fine"}, c.entry});
    const Status status = extract_zip(as_bytes(archive), target);
    ASSERT_FALSE(status.ok()) << c.entry.name;
    EXPECT_EQ(status.error().message(),
              "refusing to extract archive entry \"" + c.entry.name + "\": " + c.reason);
    EXPECT_TRUE(fs::is_empty(target)) << c.entry.name;
    fs::remove_all(target);
  }
  EXPECT_EQ(listing(folder.path()), std::vector<std::string>{"archive.zip"});
}

TEST(ExtractZip, ExtractsFilesAndFolders) {
  testing::TempDir folder;
  const std::string archive = make_zip(folder.path(), {{"a/b/c.txt", "deep"},
                                                       {"./top.exe", "top", S_IFREG | 0755},
                                                       {"empty/", "", S_IFDIR | 0755}});
  ASSERT_TRUE(extract_zip(as_bytes(archive), folder.path()).ok());
  EXPECT_EQ(listing(folder.path()),
            (std::vector<std::string>{"a", "a/b", "a/b/c.txt", "archive.zip", "empty", "top.exe"}));
  EXPECT_EQ(test::read_file(folder.path() / "a/b/c.txt"), "deep");
  EXPECT_EQ(access((folder.path() / "top.exe").c_str(), X_OK), 0);
  EXPECT_FALSE(extract_zip(as_bytes("PK\x03\x04 broken"), folder.path()).ok());
}

}  // namespace
}  // namespace velmor
