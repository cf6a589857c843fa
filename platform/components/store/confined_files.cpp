/*
 * Implements the store's file access beneath a root folder. open_store_folder opens the folder
 * chain one component at a time, refusing symbolic links and non-folders, and read_confined_file
 * and write_confined_file then work on the descriptor it returns. Writes go through temporary
 * files that are synced and renamed into place. remove_stale_temporary_files deletes those whose
 * writing process is gone. UniqueFd owns each descriptor and closes it when it is replaced or
 * destroyed, unless release handed it on.
 */
#include "platform/components/store/confined_files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/components/store/temporary_file_name.hpp"

namespace velmor {

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.release();
  }
  return *this;
}

UniqueFd::~UniqueFd() {
  if (fd_ >= 0) ::close(fd_);
}

int UniqueFd::release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

namespace {

ErrorValue system_error(const StorePath& path, std::string_view what, int error) {
  // EACCES and EPERM are classed as permission_denied; every other errno as other.
  return ErrorValue(
      "store " + quoted_store_text(path.text) + ": " + std::string(what) + ": " +
          std::strerror(error),
      error == EACCES || error == EPERM ? ErrorKind::permission_denied : ErrorKind::other);
}

ErrorValue link_error(const StorePath& path) {
  return ErrorValue("store path " + quoted_store_text(path.text) +
                        " goes through a symbolic link or a non-regular file",
                    ErrorKind::permission_denied);
}

bool is_link_or_special(int folder, const std::string& name) {
  struct stat info {};
  // True only when the entry exists and is neither a regular file nor a folder. A missing entry
  // gives false, so a new file may still be created.
  return fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(info.st_mode) &&
         !S_ISDIR(info.st_mode);
}

// Signal 0 only tests delivery. EPERM means the process exists under another user, so it counts as
// running; ESRCH counts as gone.
bool process_runs(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

// Takes `folder`; `depth` counts the folders above it below the root.
void remove_stale_temporary_files_in(UniqueFd folder, std::size_t depth) {
  // On success the DIR owns the descriptor and closedir closes it, so it is released only after
  // fdopendir succeeded; on failure UniqueFd still closes it.
  std::unique_ptr<DIR, int (*)(DIR*)> listing(::fdopendir(folder.get()), ::closedir);
  if (!listing) return;
  const int fd = folder.release();
  while (const dirent* entry = ::readdir(listing.get())) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat info {};
    // With AT_SYMLINK_NOFOLLOW a link is neither regular nor a folder, so links are skipped.
    if (::fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISREG(info.st_mode)) {
      // Names that are not temporary files yield no writer and are left alone.
      const std::optional<pid_t> writer = temporary_file_writer(name);
      if (writer && !process_runs(*writer)) ::unlinkat(fd, entry->d_name, 0);
    } else if (S_ISDIR(info.st_mode) && depth < kMaxStoreFolderDepth) {
      // O_NOFOLLOW refuses a folder that was replaced by a link after the fstatat check.
      UniqueFd next(::openat(fd, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (next.get() >= 0) remove_stale_temporary_files_in(std::move(next), depth + 1);
    }
  }
}

Status write_all(int fd, std::string_view content) {
  while (!content.empty()) {
    // write may accept only part of the content, so the rest is written again; EINTR repeats the
    // same call.
    const ssize_t written = ::write(fd, content.data(), content.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return ErrorValue(std::strerror(errno));
    }
    content.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

}  // namespace

Result<std::optional<UniqueFd>> open_store_folder(const std::filesystem::path& root,
                                                  const StorePath& path, bool create) {
  std::error_code ignored;
  if (create) std::filesystem::create_directories(root, ignored);
  // The root itself is opened following links; only the components below it are confined. The
  // create_directories failure above is ignored because this open reports it.
  UniqueFd folder(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() < 0) {
    if (errno == ENOENT && !create) return std::optional<UniqueFd>{};
    return system_error(path, "cannot open the store folder " + root.string(), errno);
  }
  for (const std::string& name : path.directories) {
    if (create && ::mkdirat(folder.get(), name.c_str(), 0700) != 0 && errno != EEXIST) {
      return system_error(path, "cannot create the folder " + quoted_store_text(name), errno);
    }
    UniqueFd next(
        ::openat(folder.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (next.get() < 0) {
      const int error = errno;
      // ELOOP means the component is a symbolic link, and ENOTDIR means it is not a folder; both
      // are refused as link errors.
      if (error == ELOOP || error == ENOTDIR) return link_error(path);
      if (error == ENOENT && !create) return std::optional<UniqueFd>{};
      return system_error(path, "cannot open the folder " + quoted_store_text(name), error);
    }
    // Assigning closes the parent's descriptor, so only the innermost folder stays open.
    folder = std::move(next);
  }
  return std::optional<UniqueFd>(std::move(folder));
}

Result<std::optional<std::string>> read_confined_file(int folder, const StorePath& path) {
  // O_NONBLOCK keeps opening a FIFO from waiting for a writer; the fstat check below then rejects
  // it as not regular.
  UniqueFd file(
      ::openat(folder, path.file_name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (file.get() < 0) {
    const int error = errno;
    if (error == ENOENT) return std::optional<std::string>{};
    if (error == ELOOP) return link_error(path);
    return system_error(path, "cannot open the file", error);
  }
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return system_error(path, "cannot read the file", errno);
  if (!S_ISREG(info.st_mode)) return link_error(path);

  std::string content;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return system_error(path, "cannot read the file", errno);
    }
    if (got == 0) break;
    content.append(buffer, static_cast<std::size_t>(got));
  }
  return std::optional<std::string>(std::move(content));
}

Status write_confined_file(int folder, const StorePath& path, std::string_view content) {
  // renameat would replace a link rather than write through it, so links and special files are
  // refused up front.
  if (is_link_or_special(folder, path.file_name)) return link_error(path);

  std::string temp;
  UniqueFd file;
  // At most 16 names are tried. O_EXCL fails with EEXIST on a taken name, which asks for another
  // name; any other error ends the loop.
  for (int attempt = 0; attempt < 16 && file.get() < 0; ++attempt) {
    temp = make_temporary_file_name();
    file = UniqueFd(
        ::openat(folder, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (file.get() < 0 && errno != EEXIST) break;
  }
  if (file.get() < 0) return system_error(path, "cannot create a temporary file", errno);

  // Each failure after the file exists removes the temporary file.
  auto fail = [&](std::string_view what, int error) {
    ::unlinkat(folder, temp.c_str(), 0);
    return system_error(path, what, error);
  };
  if (auto written = write_all(file.get(), content); !written) {
    ::unlinkat(folder, temp.c_str(), 0);
    return ErrorValue("store " + quoted_store_text(path.text) +
                      ": cannot write: " + written.error().message());
  }
  // The data is flushed before the rename, so the target name never points at content not yet on
  // disk.
  if (::fsync(file.get()) != 0) return fail("cannot flush the file", errno);
  if (::close(file.release()) != 0) return fail("cannot close the file", errno);
  if (::renameat(folder, temp.c_str(), folder, path.file_name.c_str()) != 0) {
    return fail("cannot replace the file", errno);
  }
  // Flushing the folder makes the rename durable. The temporary name no longer exists by then, so
  // nothing is removed on failure.
  if (::fsync(folder) != 0) return system_error(path, "cannot flush the folder", errno);
  return {};
}

void remove_stale_temporary_files(const std::filesystem::path& root) {
  UniqueFd folder(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // A root that cannot be opened, such as one not yet created, is skipped silently.
  if (folder.get() >= 0) remove_stale_temporary_files_in(std::move(folder), 0);
}

}  // namespace velmor
