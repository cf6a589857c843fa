#pragma once

// Diagnostics are single lines of printable text, whatever outside text they carry.

#include <string>
#include <string_view>

namespace velmor {

// `text` as one line of printable text: control characters (C0, DEL, C1),
// line and paragraph separators and invalid UTF-8 bytes become \xNN or \u{N};
// everything else, backslashes included, stays as it is.
std::string printable_line(std::string_view text);

// Writes `text` as a printable line and a line end to standard error in one write.
void print_error_line(std::string_view text);

}  // namespace velmor
