/*
 * Creates a download's file without reusing a taken name: the plain name is tried first, then
 * numbered_file_name variants 2 to 999, moving on only when create_new_file reports
 * already-exists.
 */
#include "src/downloads/unique_file.hpp"

namespace velmor {

std::string numbered_file_name(std::string_view name, std::uint32_t number) {
  std::size_t dot = name.rfind('.');
  // A dot at index 0 counts as no extension, so ".profile" gives ".profile (2)"; "a.tar.gz" gives
  // "a.tar (2).gz".
  if (dot == std::string_view::npos || dot == 0) {
    return std::string(name) + " (" + std::to_string(number) + ")";
  }
  return std::string(name.substr(0, dot)) + " (" + std::to_string(number) + ")." +
         std::string(name.substr(dot + 1));
}

Result<CreatedFile> create_unique_file(const std::filesystem::path& folder, std::string_view name) {
  constexpr std::uint32_t last_number = 999;
  for (std::uint32_t number = 1; number <= last_number; ++number) {
    std::filesystem::path path =
        join_path(folder, number == 1 ? std::string(name) : numbered_file_name(name, number));
    Result<File> file = create_new_file(path);
    if (file) return CreatedFile{std::move(*file), std::move(path)};
    // Any other failure ends the search with that error.
    if (file.error().kind() != ErrorKind::already_exists) return file.error();
  }
  return ErrorValue(std::string(name), ErrorKind::already_exists);
}

}  // namespace velmor
