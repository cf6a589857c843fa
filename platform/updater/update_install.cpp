/*
 * Installs a downloaded update by running its Windows installer. updater_install checks the
 * signature again and detects whether the package is a zip, an .msi or an .exe. It places the
 * installer in a new temporary folder and builds the command-line parameters from the install mode
 * and arguments. It then launches the installer directly or through msiexec. After a successful
 * launch the process exits at once, so the function returns only on failure.
 */
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "platform/updater/installer_arguments.hpp"
#include "platform/updater/installer_launch.hpp"
#include "platform/updater/package_kind.hpp"
#include "platform/updater/updater.hpp"
#include "platform/updater/zip_extract.hpp"

namespace velmor {
namespace {

// A new folder "<name>-<version>-updater-<random>" in the temporary folder.
Result<std::filesystem::path> make_update_folder(const AvailableUpdate& update) {
  std::error_code error;
  const std::filesystem::path temp = std::filesystem::temp_directory_path(error);
  if (error) return ErrorValue("cannot find the temporary folder: " + error.message());
  std::string pattern =
      (temp / (update.app_name + "-" + update.version + "-updater-XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) {
    return ErrorValue("cannot create a temporary folder for the update: " +
                      std::generic_category().message(errno));
  }
  return std::filesystem::path(pattern);
}

Status write_installer(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  // O_EXCL and O_NOFOLLOW make the open fail if anything, including a symbolic link, already has
  // that name; the new file gets owner read, write and execute.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
  if (fd < 0)
    return ErrorValue("cannot create " + path.string() + ": " +
                      std::generic_category().message(errno));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = write(fd, bytes.data() + done, bytes.size() - done);
    // An interrupted write is retried, and partial writes advance `done` until every byte is
    // written.
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      // The error text is taken before close, which could change errno.
      const std::string reason = std::generic_category().message(errno);
      close(fd);
      return ErrorValue("cannot write " + path.string() + ": " + reason);
    }
    done += static_cast<std::size_t>(written);
  }
  if (close(fd) != 0)
    return ErrorValue("cannot write " + path.string() + ": " +
                      std::generic_category().message(errno));
  return {};
}

struct Installer {
  std::filesystem::path path;
  PackageKind kind;
};

// The first regular .exe or .msi file of the folder's own listing, in the
// order the file system lists it.
Result<Installer> find_installer(const std::filesystem::path& folder) {
  // The unique_ptr with closedir closes the listing on every return path.
  std::unique_ptr<DIR, int (*)(DIR*)> listing(opendir(folder.c_str()), closedir);
  if (!listing) return ErrorValue("cannot list " + folder.string());
  while (const dirent* entry = readdir(listing.get())) {
    const std::filesystem::path path = folder / entry->d_name;
    const std::string extension = path.extension().string();
    // The extension test is case-sensitive, so "SETUP.EXE" is skipped.
    if (extension != ".exe" && extension != ".msi") continue;
    std::error_code error;
    // symlink_status does not follow links, so a link, a folder or an entry whose status cannot be
    // read is skipped.
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(path, error))) continue;
    return Installer{path, extension == ".exe" ? PackageKind::installer_exe : PackageKind::msi};
  }
  return ErrorValue("binary for the current target not found in the archive");
}

std::string msiexec_path() {
  const char* system_root = std::getenv("SYSTEMROOT");
  // Without SYSTEMROOT the bare name is passed on to launch_installer.
  if (system_root == nullptr) return "msiexec.exe";
  return (std::filesystem::path(system_root) / "System32" / "msiexec.exe").string();
}

}  // namespace

Status updater_install(const AvailableUpdate& update, std::span<const std::uint8_t> package) {
  // The package is checked again here, so bytes changed after the download are not run.
  if (Status verified = verify_package_signature(update, package); !verified) return verified;
  auto kind = detect_package_kind(package);
  if (!kind) return kind.error();
  auto folder = make_update_folder(update);
  if (!folder) return folder.error();

  Installer installer;
  if (*kind == PackageKind::zip) {
    if (Status extracted = extract_zip(package, *folder); !extracted) return extracted;
    auto found = find_installer(*folder);
    if (!found) return found.error();
    installer = std::move(*found);
    // Archives made on Windows record no permission to run the file.
    if (installer.kind == PackageKind::installer_exe) {
      std::error_code error;
      // Adds only the owner's execute bit and keeps the other permissions.
      std::filesystem::permissions(installer.path, std::filesystem::perms::owner_exec,
                                   std::filesystem::perm_options::add, error);
      if (error)
        return ErrorValue("cannot prepare " + installer.path.string() + ": " + error.message());
    }
  } else {
    // A package that is not a zip is written as "<name>-<version>-installer" with the extension of
    // its detected kind.
    const std::string extension = *kind == PackageKind::msi ? ".msi" : ".exe";
    installer = Installer{
        *folder / (update.app_name + "-" + update.version + "-installer" + extension), *kind};
    if (Status written = write_installer(installer.path, package); !written) return written;
  }

  const InstallMode mode = update.config.install_mode;
  const auto& installer_args = update.config.installer_args;
  const bool msi = installer.kind == PackageKind::msi;
  // An .msi runs through msiexec, with its path among the parameters; an .exe gets its own set of
  // arguments.
  const std::string parameters = join_parameters(
      msi ? msi_arguments(mode, installer.path.string(), update.arguments, installer_args)
          : installer_exe_arguments(mode, update.arguments, installer_args));

  // before_exit runs before the launch, so it also runs when the launch then fails.
  if (update.before_exit) update.before_exit();
  const int result = launch_installer(msi ? msiexec_path() : installer.path.string(), parameters);
  // A result above 32 counts as a successful launch; smaller values are error codes that
  // shell_execute_error_text turns into text.
  if (result > 32) {
    // _Exit skips destructors and atexit handlers, so the stdio buffers are flushed by hand first.
    std::fflush(nullptr);
    std::_Exit(0);
  }
  return ErrorValue(shell_execute_error_text(result));
}

}  // namespace velmor
