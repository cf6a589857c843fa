#pragma once

// One in-app download: fetch the link into the Downloads folder, then open or
// reveal the file; on failure, one line on standard error and the link opens
// in the system browser.

#include <array>
#include <chrono>
#include <filesystem>
#include <string_view>

#include "platform/app/application.hpp"
#include "platform/core/error.hpp"
#include "platform/runtime/task.hpp"
#include "platform/url/url.hpp"

namespace velmor {

struct DownloadRequest {
  ApplicationHandle app;
  ParsedUrl target_url;
};

// The outcome of the download step: the saved file's path, or the error.
using DownloadResult = Result<std::filesystem::path>;

struct DownloadSettings {
  std::chrono::milliseconds connect_timeout{std::chrono::seconds(20)};
  std::chrono::milliseconds read_timeout{std::chrono::seconds(60)};
};

// Extensions of files that are opened right after their download.
inline constexpr std::array<std::string_view, 30> OPENABLE_EXTENSIONS = {
    "pdf", "doc",  "docx", "xls", "xlsx", "ppt",  "pptx", "odt", "ods", "odp",
    "rtf", "txt",  "csv",  "md",  "json", "html", "htm",  "png", "jpg", "jpeg",
    "gif", "webp", "heic", "svg", "mp3",  "m4a",  "wav",  "mp4", "mov", "zip"};

// Whether the text after the last "." of `path`, ASCII-lowered, is one of OPENABLE_EXTENSIONS.
bool has_openable_extension(std::string_view path);

Task<void> run_download_task(DownloadRequest request, DownloadSettings settings = {});

}  // namespace velmor
