#pragma once

// Files: exclusive creation, writing, deletion and one-line diagnostics on
// standard error.

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include "platform/core/error.hpp"

namespace velmor {

// An open file descriptor, closed when released.
class File {
 public:
  File() = default;
  explicit File(int fd) : fd_(fd) {}
  File(File&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  File& operator=(File&& other) noexcept;
  ~File();

  int fd() const { return fd_; }
  bool is_open() const { return fd_ >= 0; }
  // Releases the descriptor; an error the file system reports on closing
  // (data that could not be written) fails.
  Status close();

 private:
  int fd_ = -1;
};

// Creates the file only when nothing exists at `path`, in one step, opened for
// writing. The error's kind is ErrorKind::already_exists exactly when
// something was already there.
Result<File> create_new_file(const std::filesystem::path& path);

// Writes the whole of `data`.
Status write_all(File& file, std::string_view data);

Status remove_file(const std::filesystem::path& path);

std::filesystem::path join_path(const std::filesystem::path& folder, std::string_view name);

}  // namespace velmor
