#pragma once

// Creation of a download's file without ever overwriting an existing one.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/core/error.hpp"
#include "platform/fs/file.hpp"

namespace velmor {

struct CreatedFile {
  File file;                   // newly created, open for writing
  std::filesystem::path path;  // the folder joined with the final name
};

// Creates `name` in `folder`, or the first free numbered variant 2 to 999.
// When all are taken: an already-exists error whose text is `name`.
Result<CreatedFile> create_unique_file(const std::filesystem::path& folder, std::string_view name);

// "report.pdf", 2 gives "report (2).pdf"; "README", 2 gives "README (2)".
std::string numbered_file_name(std::string_view name, std::uint32_t number);

}  // namespace velmor
