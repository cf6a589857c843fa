#pragma once

#include <string>
#include <string_view>

namespace velmor {

// `text` between double quotes, with '"' and '\' escaped by a backslash, tab,
// CR, LF and NUL as \t \r \n \0, and every other control character (C0, DEL,
// C1) as \u{h} in lower-case hex. Other bytes are copied unchanged.
std::string quoted_text(std::string_view text);

}  // namespace velmor
