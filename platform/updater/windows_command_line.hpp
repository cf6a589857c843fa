#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velmor {

// Splits a parameter text into arguments by the Microsoft C runtime rules
// (the inverse of quote_installer_argument): spaces and tabs separate outside
// quotes; 2n backslashes and a quote give n backslashes and toggle quoting,
// 2n+1 give n backslashes and a literal quote; "" inside quotes is a quote.
std::vector<std::string> split_windows_command_line(std::string_view text);

}  // namespace velmor
