#pragma once

// Files below a root folder, reached component by component with openat and
// O_NOFOLLOW, so that no symbolic link below the root is ever followed.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/components/store/store_path.hpp"
#include "platform/core/error.hpp"

namespace velmor {

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  ~UniqueFd();

  int get() const { return fd_; }
  int release();

 private:
  int fd_ = -1;
};

// The folder that holds `path`'s file. Missing folders are created (mode 0700)
// when `create`; otherwise a missing folder gives none.
Result<std::optional<UniqueFd>> open_store_folder(const std::filesystem::path& root,
                                                  const StorePath& path, bool create);

// The content of the regular file `name` in `folder`; none when it does not exist.
Result<std::optional<std::string>> read_confined_file(int folder, const StorePath& path);

// Replaces the file atomically: a temporary file in the same folder is
// written and flushed, renamed over the target, and the folder is flushed.
// Readers and crashes see the old or the new content, never a mix.
Status write_confined_file(int folder, const StorePath& path, std::string_view content);

// Removes the temporary files of write_confined_file that processes no
// longer running left in `root` and its folders, as deep as store paths
// reach. Symbolic links are not followed; nothing else is touched.
void remove_stale_temporary_files(const std::filesystem::path& root);

}  // namespace velmor
