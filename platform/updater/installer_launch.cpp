/*
 * Starts an installer the way ShellExecuteW would, on POSIX: the parameter text is split by
 * Windows command-line rules, the file becomes argv[0], and posix_spawnp or posix_spawn runs it
 * with this process's environment, closing descriptor 3 and above in the child. The int result
 * follows ShellExecuteW's convention, and shell_execute_error_text turns a failure code into a
 * message.
 */
#include "platform/updater/installer_launch.hpp"

#include <spawn.h>

#include <cerrno>
#include <filesystem>
#include <vector>

#include "platform/updater/windows_command_line.hpp"

extern char** environ;

namespace velmor {
namespace {

// Above 32, so callers read it as success.
constexpr int kStarted = 42;

// A bare name has an empty parent, which counts as existing.
bool parent_folder_exists(const std::string& file) {
  const std::filesystem::path parent = std::filesystem::path(file).parent_path();
  std::error_code ignored;
  return parent.empty() || std::filesystem::is_directory(parent, ignored);
}

// ENOENT splits by the folder: /opt/x/setup with /opt/x missing gives 3, with it present gives 2.
// An errno not listed gives 0.
int result_for_errno(int error, const std::string& file) {
  switch (error) {
    case ENOENT:
      return parent_folder_exists(file) ? 2 : 3;
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG:
      return 3;
    case EACCES:
    case EPERM:
    case EISDIR:
      return 5;
    case ENOMEM:
    case EAGAIN:
      return 8;
    case ENOEXEC:
    case ELIBBAD:
      return 11;
    case ETXTBSY:
      return 26;
    default:
      return 0;
  }
}

}  // namespace

int launch_installer(const std::string& file, std::string_view parameters) {
  std::vector<std::string> arguments = split_windows_command_line(parameters);
  arguments.insert(arguments.begin(), file);
  std::vector<char*> argv;
  // argv points into the strings of arguments, so that vector must stay alive and unresized until
  // the spawn returns.
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  // posix_spawn reports a failed exec to the caller; a name without a slash is
  // searched on PATH, like the shell's search for a bare program name.
  // The installer outlives this process and gets none of its open files.
  posix_spawn_file_actions_t actions;
  // A failed init returns 8 without attempting a spawn.
  if (posix_spawn_file_actions_init(&actions) != 0) return 8;
  // The child keeps only standard input, output and error.
  int error = posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  if (error == 0) {
    pid_t child = 0;
    error = file.find('/') == std::string::npos
                ? posix_spawnp(&child, file.c_str(), &actions, nullptr, argv.data(), environ)
                : posix_spawn(&child, file.c_str(), &actions, nullptr, argv.data(), environ);
  }
  // Destroyed on success and on failure alike.
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return result_for_errno(error, file);
  return kStarted;
}

// Codes 27 to 32 are never produced by launch_installer; anything not listed, including success
// values, gets the generic text with its number.
std::string shell_execute_error_text(int result) {
  switch (result) {
    case 0:
      return "the system is out of memory or resources";
    case 2:
      return "The system cannot find the file specified.";
    case 3:
      return "The system cannot find the path specified.";
    case 5:
      return "Access is denied.";
    case 8:
      return "Not enough memory resources are available to process this command.";
    case 11:
      return "An attempt was made to load a program with an incorrect format.";
    case 26:
      return "a sharing violation occurred";
    case 27:
    case 31:
      return "no application is associated with the installer";
    case 28:
    case 29:
    case 30:
      return "the DDE transaction failed";
    case 32:
      return "the specified DLL was not found";
    default:
      return "ShellExecuteW failed with code " + std::to_string(result);
  }
}

}  // namespace velmor
