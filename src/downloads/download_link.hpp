#pragma once

#include <optional>
#include <string_view>

namespace velmor {

// Whether an address that a page asked to open in a new window is a file
// download link of the service or a SharePoint Online download page. The
// parts are the raw texts of the parsed address; `query` is without its "?".
bool is_download_url(std::string_view scheme, std::optional<std::string_view> host,
                     std::string_view path, std::optional<std::string_view> query);

}  // namespace velmor
