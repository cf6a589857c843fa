/*
 * Unpacks an in-memory ZIP archive into an existing folder in two passes. read_entries first
 * checks every entry's name and type and records its path components and permission bits, so one
 * bad entry refuses the whole archive before anything is written. extract_zip then walks the
 * entries in archive order, opening each parent folder chain with openat from a descriptor for the
 * target folder, and streams file data through libzip into newly created files. Deleter types
 * release the libzip handles, and descriptors are closed by hand on every path.
 */
#include "platform/updater/zip_extract.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

namespace velmor {
namespace {

struct ZipCloser {
  // zip_discard closes the archive without writing anything back, which fits an archive opened
  // read-only.
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct ZipFileCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using ZipArchive = std::unique_ptr<zip_t, ZipCloser>;
using ZipFile = std::unique_ptr<zip_file_t, ZipFileCloser>;

struct Entry {
  zip_uint64_t index = 0;
  // Never empty, and it holds no empty or "." parts; the last component names the file or folder
  // itself.
  std::vector<std::string> components;  // path inside the folder
  bool directory = false;
  // This is the mode for files. It becomes 0755 only when the archive records Unix execute bits,
  // and folders are always created 0755.
  mode_t mode = 0644;
};

ErrorValue entry_error(std::string_view name, std::string_view reason) {
  return ErrorValue(std::string("refusing to extract archive entry \"")
                        .append(name)
                        .append("\": ")
                        .append(reason));
}

std::string zip_error_text(zip_error_t* error) { return zip_error_strerror(error); }

// Splits an entry name at '/' and '\', refusing names that leave the folder.
Result<std::vector<std::string>> safe_components(std::string_view name) {
  if (name.empty()) return entry_error(name, "the name is empty");
  // A ':' as the second character catches drive-letter names such as C:foo or C:\foo.
  if (name.front() == '/' || name.front() == '\\' || (name.size() >= 2 && name[1] == ':')) {
    return entry_error(name, "absolute names are not extracted");
  }
  std::vector<std::string> components;
  std::size_t start = 0;
  // The <= bound lets a trailing separator yield one last empty part, which is then dropped like
  // any other empty part.
  while (start <= name.size()) {
    const std::size_t end = name.find_first_of("/\\", start);
    const std::string_view part =
        name.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    // Each part is checked on its own, so a/../b is refused even though it would resolve inside
    // the folder.
    if (part == "..") return entry_error(name, "names with \"..\" components are not extracted");
    // Empty parts from doubled separators and "." parts are skipped; for example, ./a//b/ gives
    // {a, b}.
    if (!part.empty() && part != ".") components.emplace_back(part);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  // Catches names made only of dots and separators, such as "./" or ".".
  if (components.empty()) return entry_error(name, "the name names no file");
  return components;
}

Result<std::vector<Entry>> read_entries(zip_t* archive) {
  std::vector<Entry> entries;
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    // ZIP_FL_ENC_GUESS asks libzip to guess the name's encoding and return it as UTF-8.
    const char* raw_name = zip_get_name(archive, index, ZIP_FL_ENC_GUESS);
    if (raw_name == nullptr)
      return ErrorValue("cannot read the archive: " + zip_error_text(zip_get_error(archive)));
    const std::string_view name(raw_name);
    auto components = safe_components(name);
    if (!components) return components.error();

    Entry entry;
    entry.index = index;
    entry.components = std::move(*components);
    // A trailing separator marks a folder; name is non-empty here because safe_components refuses
    // empty names.
    entry.directory = name.back() == '/' || name.back() == '\\';
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    // Only entries made on Unix carry a mode, in the high 16 bits of the external attributes; for
    // other entries the name alone decides, and files keep 0644.
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) == 0 &&
        system == ZIP_OPSYS_UNIX) {
      const mode_t unix_mode = static_cast<mode_t>(attributes >> 16);
      const mode_t type = unix_mode & S_IFMT;
      if (type == S_IFLNK) return entry_error(name, "links are not extracted");
      // A type of 0 means no file type was recorded, so the trailing separator decides as before.
      if (type != 0 && type != S_IFREG && type != S_IFDIR)
        return entry_error(name, "only files and folders are extracted");
      if (type == S_IFDIR) entry.directory = true;
      // Any execute bit, whether user, group or other, gives 0755; for example, 0100744 gives 0755
      // while 0100644 keeps 0644.
      if ((unix_mode & 0111) != 0) entry.mode = 0755;
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

// Opens (creating when asked) the folder chain below `root` without following links.
Result<int> open_folder(int root, const std::vector<std::string>& components, std::size_t count) {
  // Duplicating root lets the loop close each step's descriptor the same way without ever closing
  // the caller's root.
  int folder = dup(root);
  if (folder < 0) return ErrorValue("cannot open the extraction folder");
  for (std::size_t i = 0; i < count; ++i) {
    const char* part = components[i].c_str();
    // EEXIST is accepted so that shared parents and repeated folder entries work; an existing
    // non-folder then fails in openat below.
    if (mkdirat(folder, part, 0755) != 0 && errno != EEXIST) {
      close(folder);
      return ErrorValue("cannot create the folder \"" + components[i] +
                        "\" while extracting the archive");
    }
    // O_NOFOLLOW makes openat fail when this component is a symbolic link, and O_DIRECTORY makes
    // it fail for anything that is not a folder.
    const int next = openat(folder, part, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // The previous descriptor is closed before the result is checked, so it is released on failure
    // as well.
    close(folder);
    if (next < 0)
      return ErrorValue("cannot open the folder \"" + components[i] +
                        "\" while extracting the archive");
    folder = next;
  }
  // With a count of 0, the result is a duplicate of root, which the caller closes.
  return folder;
}

Status extract_file(zip_t* archive, const Entry& entry, int folder) {
  ZipFile source(zip_fopen_index(archive, entry.index, 0));
  if (!source)
    return ErrorValue("cannot read the archive: " + zip_error_text(zip_get_error(archive)));
  const std::string& name = entry.components.back();
  // O_EXCL makes creation fail when the name already exists, so a duplicate entry name fails
  // instead of overwriting; the mode is still reduced by the process umask.
  const int target = openat(folder, name.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, entry.mode);
  if (target < 0) return ErrorValue("cannot create \"" + name + "\" while extracting the archive");
  std::vector<char> chunk(64 * 1024);
  Status status;
  while (true) {
    const zip_int64_t read = zip_fread(source.get(), chunk.data(), chunk.size());
    if (read < 0) {
      status = ErrorValue("cannot read the archive: " +
                          zip_error_text(zip_file_get_error(source.get())));
      break;
    }
    if (read == 0) break;
    const char* at = chunk.data();
    auto left = static_cast<std::size_t>(read);
    while (left > 0) {
      const ssize_t written = write(target, at, left);
      // An interrupted write is retried, and a zero-byte write counts as failure so that the loop
      // cannot spin.
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) {
        status = ErrorValue("cannot write \"" + name + "\" while extracting the archive");
        break;
      }
      at += written;
      left -= static_cast<std::size_t>(written);
    }
    // The inner break only leaves the write loop, so a write error has to stop the read loop here.
    if (!status) break;
  }
  // A close error replaces only a success, so the first error is the one returned.
  if (close(target) != 0 && status)
    status = ErrorValue("cannot write \"" + name + "\" while extracting the archive");
  return status;
}

}  // namespace

Status extract_zip(std::span<const std::uint8_t> archive_bytes,
                   const std::filesystem::path& folder) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source =
      zip_source_buffer_create(archive_bytes.data(), archive_bytes.size(), 0, &error);
  if (source == nullptr) {
    const std::string text = zip_error_text(&error);
    zip_error_fini(&error);
    return ErrorValue("cannot read the archive: " + text);
  }
  ZipArchive archive(zip_open_from_source(source, ZIP_RDONLY, &error));
  if (!archive) {
    // When opening fails, the source is still owned here and must be freed; on success the archive
    // takes it over.
    zip_source_free(source);
    const std::string text = zip_error_text(&error);
    zip_error_fini(&error);
    return ErrorValue("cannot read the archive: " + text);
  }
  zip_error_fini(&error);

  auto entries = read_entries(archive.get());
  // All validation happens before the target folder is opened, so a refused archive leaves that
  // folder untouched.
  if (!entries) return entries.error();

  const int root = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (root < 0) return ErrorValue("cannot open the extraction folder " + folder.string());
  Status status;
  for (const Entry& entry : *entries) {
    // For a file, the last component is the file itself, so only the ones before it are folders;
    // components is never empty, so size() - 1 cannot underflow.
    const std::size_t folders =
        entry.directory ? entry.components.size() : entry.components.size() - 1;
    auto parent = open_folder(root, entry.components, folders);
    if (!parent) {
      status = parent.error();
      break;
    }
    if (!entry.directory) status = extract_file(archive.get(), entry, *parent);
    close(*parent);
    // Extraction stops at the first failure, and entries already extracted stay in place.
    if (!status) break;
  }
  close(root);
  return status;
}

}  // namespace velmor
