#pragma once

// Starting an installer in place of the Windows shell's ShellExecuteW: the
// parameter text is split by the Windows command-line rules and the file is
// executed directly. The result follows ShellExecuteW: above 32 is success.

#include <string>
#include <string_view>

namespace velmor {

// 2 file not found, 3 path not found, 5 access denied, 8 out of memory,
// 11 bad executable format, 26 sharing violation, 0 other resource failures.
int launch_installer(const std::string& file, std::string_view parameters);

// The failure text for a ShellExecuteW result of 32 or less.
std::string shell_execute_error_text(int result);

}  // namespace velmor
