/*
 * Splits a Windows parameter string one argument at a time. Leading spaces and tabs are skipped,
 * then characters collect until a blank outside quotes; runs of backslashes and quotes follow
 * parity rules. Quote characters reach the output only when escaped or doubled, and an empty
 * quoted pair still yields an empty argument.
 */
#include "platform/updater/windows_command_line.hpp"

namespace velmor {

std::vector<std::string> split_windows_command_line(std::string_view text) {
  std::vector<std::string> arguments;
  std::size_t i = 0;
  while (true) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    // Trailing blanks end the list without adding an empty argument.
    if (i == text.size()) return arguments;

    std::string argument;
    bool quoted = false;
    while (i < text.size()) {
      const char c = text[i];
      if (!quoted && (c == ' ' || c == '\t')) break;
      if (c == '\\') {
        std::size_t backslashes = 0;
        while (i < text.size() && text[i] == '\\') ++backslashes, ++i;
        // Example: four backslashes then a quote append two backslashes and leave the quote for
        // the next pass, which toggles quoting; three backslashes then a quote give one backslash
        // and a literal quote.
        if (i < text.size() && text[i] == '"') {
          argument.append(backslashes / 2, '\\');
          if (backslashes % 2 == 1) {
            argument.push_back('"');
            ++i;
          }
        } else {
          // Backslashes that no quote follows are kept literally, so a\\b stays a\\b.
          argument.append(backslashes, '\\');
        }
        continue;
      }
      if (c == '"') {
        // Inside quotes, "" yields one literal quote and quoting stays on.
        if (quoted && i + 1 < text.size() && text[i + 1] == '"') {
          argument.push_back('"');
          i += 2;
        } else {
          quoted = !quoted;
          ++i;
        }
        continue;
      }
      argument.push_back(c);
      ++i;
    }
    arguments.push_back(std::move(argument));
  }
}

}  // namespace velmor
