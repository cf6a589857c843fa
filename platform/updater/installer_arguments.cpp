/*
 * Builds the parameter text for the two Windows installer kinds. An installer executable gets mode
 * flags, "/UPDATE" and the app's current arguments after "/ARGS", each quoted by C runtime rules;
 * an MSI package gets msiexec options, its quoted path and a LAUNCHAPPARGS property holding the
 * arguments in MSI's doubled-quote form. join_parameters then turns either list into one string.
 */
#include "platform/updater/installer_arguments.hpp"

#include "platform/core/utf8.hpp"
#include "platform/updater/text_helpers.hpp"

namespace velmor {
// Backslashes are counted and held until the next character decides their fate: before a quote
// they are doubled and one more escapes the quote, elsewhere they stay as they are. Tracing a\"b
// gives a\\\"b, unquoted since it holds no space, tab or '/'.
std::string quote_installer_argument(std::string_view argument) {
  const bool quote = argument.empty() || argument.find_first_of(" \t/") != std::string_view::npos;
  std::string out;
  if (quote) out.push_back('"');
  std::size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      out.append(backslashes * 2 + 1, '\\');
    } else {
      out.append(backslashes, '\\');
    }
    backslashes = 0;
    out.push_back(c);
  }
  // A trailing run is doubled only when the closing quote follows, so "x y\" becomes "x y\\" in
  // quotes.
  out.append(quote ? backslashes * 2 : backslashes, '\\');
  if (quote) out.push_back('"');
  return out;
}

std::string escape_msi_launch_argument(std::string_view argument) {
  std::string text = to_utf8(decode_utf8(argument));
  // An empty argument becomes two doubled-quote pairs, the same shape the wrapping below gives a
  // non-empty one.
  if (text.empty()) return "\"\"\"\"";
  // The text is decoded and re-encoded as UTF-8 first; an argument without spaces or quotes passes
  // unchanged.
  if (text.find_first_of(" \"") == std::string::npos) return text;
  // Each inner quote becomes four; then the whole argument is wrapped in doubled quotes, or only
  // the value when it has the form -name=value: -k=a b gives -k=""a b"".
  replace_all(text, "\"", "\"\"\"\"");
  const std::size_t equals = text.find('=');
  if (text.front() == '-' && equals != std::string::npos) {
    return text.substr(0, equals + 1) + "\"\"" + text.substr(equals + 1) + "\"\"";
  }
  return "\"\"" + text + "\"\"";
}

std::vector<std::string> installer_exe_arguments(InstallMode mode,
                                                 const std::vector<std::string>& current_arguments,
                                                 const std::vector<std::string>& installer_args) {
  std::vector<std::string> arguments;
  // passive adds /P, quiet /S, basic_ui neither; /R follows /UPDATE for every mode but basic_ui.
  // The configured installer_args go last, unquoted.
  if (mode == InstallMode::passive) arguments.emplace_back("/P");
  if (mode == InstallMode::quiet) arguments.emplace_back("/S");
  arguments.emplace_back("/UPDATE");
  if (mode != InstallMode::basic_ui) arguments.emplace_back("/R");
  arguments.emplace_back("/ARGS");
  for (const std::string& argument : current_arguments)
    arguments.push_back(quote_installer_argument(argument));
  arguments.insert(arguments.end(), installer_args.begin(), installer_args.end());
  return arguments;
}

std::vector<std::string> msi_arguments(InstallMode mode, std::string_view package_path,
                                       const std::vector<std::string>& current_arguments,
                                       const std::vector<std::string>& installer_args) {
  std::vector<std::string> arguments{"/i", quote_installer_argument(package_path)};
  // passive and basic_ui get their own options; any other mode gets /quiet.
  arguments.emplace_back(mode == InstallMode::passive    ? "/passive"
                         : mode == InstallMode::basic_ui ? "/qb+"
                                                         : "/quiet");
  arguments.emplace_back("/promptrestart");
  arguments.insert(arguments.end(), installer_args.begin(), installer_args.end());
  arguments.emplace_back("AUTOLAUNCHAPP=True");
  std::string launch_args;
  for (const std::string& argument : current_arguments) {
    if (!launch_args.empty()) launch_args.push_back(' ');
    launch_args += escape_msi_launch_argument(argument);
  }
  // The escaped arguments are joined with spaces inside one quoted property value.
  arguments.push_back("LAUNCHAPPARGS=\"" + launch_args + "\"");
  return arguments;
}

std::string join_parameters(const std::vector<std::string>& arguments) {
  std::string text;
  for (const std::string& argument : arguments) {
    if (!text.empty()) text.push_back(' ');
    text += argument;
  }
  return text;
}

}  // namespace velmor
