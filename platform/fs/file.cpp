/*
 * Wraps POSIX file calls in File, Status and Result values. Each error message names the action
 * and the path and adds the strerror text. kind_of_errno maps EEXIST, ENOENT and EACCES or EPERM
 * to their kinds, and every other errno to other. File owns one descriptor: a move hands it over
 * and leaves -1 behind, and both destruction and assignment close what the File holds, discarding
 * any close error.
 */
#include "platform/fs/file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace velmor {

namespace {

ErrorKind kind_of_errno(int error) {
  switch (error) {
    case EEXIST:
      return ErrorKind::already_exists;
    case ENOENT:
      return ErrorKind::not_found;
    case EACCES:
    case EPERM:
      return ErrorKind::permission_denied;
    default:
      return ErrorKind::other;
  }
}

ErrorValue errno_error(std::string_view what, const std::filesystem::path& path, int error) {
  return ErrorValue(std::string(what) + " " + path.string() + ": " + std::strerror(error),
                    kind_of_errno(error));
}

}  // namespace

File& File::operator=(File&& other) noexcept {
  // Without the self-assignment check, the descriptor would be closed and then kept.
  if (this != &other) {
    (void)close();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

File::~File() { (void)close(); }

Status File::close() {
  if (fd_ < 0) return {};
  // fd_ is reset before closing, so a second close or the destructor never closes the same number
  // twice.
  int result = ::close(std::exchange(fd_, -1));
  // After EINTR the descriptor is released all the same.
  if (result != 0 && errno != EINTR) {
    int error = errno;
    return ErrorValue(std::string("cannot close the file: ") + std::strerror(error),
                      kind_of_errno(error));
  }
  return {};
}

Result<File> create_new_file(const std::filesystem::path& path) {
  // With O_EXCL and O_CREAT, open fails with EEXIST when anything already exists at the path, even
  // a dangling symlink. The umask narrows the 0666 mode.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return errno_error("cannot create", path, errno);
  return File(fd);
}

Status write_all(File& file, std::string_view data) {
  // Moderate slices keep the page cache's write-back throttling smooth;
  // single writes of megabytes stream markedly slower.
  constexpr std::size_t slice = 64 * 1024;
  while (!data.empty()) {
    // A short write drops only what was written, and the loop writes the rest.
    ssize_t written = ::write(file.fd(), data.data(), std::min(data.size(), slice));
    if (written < 0) {
      if (errno == EINTR) continue;
      int error = errno;
      return ErrorValue(std::string("cannot write the file: ") + std::strerror(error),
                        kind_of_errno(error));
    }
    data.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

Status remove_file(const std::filesystem::path& path) {
  if (::unlink(path.c_str()) != 0) return errno_error("cannot remove", path, errno);
  return {};
}

std::filesystem::path join_path(const std::filesystem::path& folder, std::string_view name) {
  // If name is absolute, it replaces folder, as std::filesystem's operator/ does.
  return folder / std::filesystem::path(std::string(name));
}

}  // namespace velmor
