/*
 * Implements the updater test helpers: child processes, files, base64, and minisign keys and
 * signatures made by running the external minisign program. make_minisign_key and
 * minisign_signature both go through run_program. They read back the files the tool wrote and
 * return them as base64, ready to go into configuration. SavedVariable captures an environment
 * variable on construction and puts it back on destruction.
 */
#include "tests/updater/updater_test_support.hpp"

#include <fcntl.h>
#include <sodium.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

// posix_spawnp needs this to pass the test's own environment on to the child.
extern char** environ;

namespace velmor::test {

SavedVariable::SavedVariable(const char* name) : name_(name) {
  if (const char* value = std::getenv(name)) value_ = value;
}

SavedVariable::~SavedVariable() {
  // A variable that was unset at the start is unset again, rather than being left set to an empty
  // string.
  if (value_) {
    setenv(name_, value_->c_str(), 1);
  } else {
    unsetenv(name_);
  }
}

int run_program(const std::vector<std::string>& arguments) {
  // argv needs mutable char pointers, so the strings are copied, and the copies must stay alive
  // until the spawn call.
  std::vector<std::string> copies = arguments;
  std::vector<char*> argv;
  for (auto& argument : copies) argv.push_back(argument.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // All three standard streams go to /dev/null, so the child reads end-of-file and prints nothing
  // into the test output.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  const int error = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return -1;
  int status = 0;
  // A failed spawn, a failed wait and death by a signal all give -1, which no real exit status can
  // equal.
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

void write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // The stream is checked once after writing; any failure throws with the path named.
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string shell_output_to(const std::filesystem::path& path) {
  // The output goes to a .part file first and is then renamed. A poller such as wait_for_file
  // therefore never sees a half-written file.
  const std::string part = "'" + path.string() + ".part'";
  return " > " + part + " && mv " + part + " '" + path.string() + "'";
}

std::string wait_for_file(const std::filesystem::path& path) {
  // 6000 polls of 10 ms make the one-minute limit. After a timeout the file is read anyway, and a
  // missing file reads as empty.
  for (int i = 0; i < 6000 && !std::filesystem::exists(path); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return read_file(path);
}

std::string to_base64(std::string_view bytes) {
  std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);
  return out;
}

std::span<const std::uint8_t> as_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

MinisignKey make_minisign_key(const std::filesystem::path& folder, std::string_view name) {
  MinisignKey key{folder / (std::string(name) + ".pub"), folder / (std::string(name) + ".key"), {}};
  // -W makes a key with no password, so the later signing asks for nothing.
  if (run_program({"minisign", "-G", "-W", "-p", key.public_file, "-s", key.secret_file}) != 0) {
    throw std::runtime_error("minisign -G failed");
  }
  key.pubkey_base64 = to_base64(read_file(key.public_file));
  return key;
}

std::string minisign_signature(const MinisignKey& key, const std::filesystem::path& folder,
                               std::string_view package, std::string_view trusted_comment,
                               bool legacy) {
  // The counter gives each call its own package file, so several signatures can share one folder.
  static int counter = 0;
  const std::filesystem::path file = folder / ("package-" + std::to_string(++counter));
  const std::filesystem::path signature = file.string() + ".minisig";
  write_file(file, package);
  std::vector<std::string> command{"minisign", "-S",
                                   "-s",       key.secret_file,
                                   "-m",       file,
                                   "-x",       signature,
                                   "-t",       std::string(trusted_comment)};
  // -l goes right after "-S", in front of the key and file arguments.
  if (legacy) command.insert(command.begin() + 2, "-l");
  if (run_program(command) != 0) throw std::runtime_error("minisign -S failed");
  return to_base64(read_file(signature));
}

}  // namespace velmor::test
