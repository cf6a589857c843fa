#pragma once

// Fixtures of the updater tests: minisign keys and signatures made by the
// real minisign tool, files, and running a task to its end.

#include <cstdint>
#include <filesystem>
#include <future>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/task.hpp"

namespace velmor::test {

// Runs a program and waits; its exit code (-1 when it could not run).
int run_program(const std::vector<std::string>& arguments);

void write_file(const std::filesystem::path& path, std::string_view bytes);
std::string read_file(const std::filesystem::path& path);
// Shell redirection that makes a command's output appear at `path` complete,
// in one step: "printf x" + shell_output_to(path).
std::string shell_output_to(const std::filesystem::path& path);
// Waits (a minute at most) for a file that another process makes; its content.
std::string wait_for_file(const std::filesystem::path& path);
std::string to_base64(std::string_view bytes);
std::span<const std::uint8_t> as_bytes(std::string_view text);

struct MinisignKey {
  std::filesystem::path public_file;
  std::filesystem::path secret_file;
  std::string pubkey_base64;  // base64 of the public-key file, as configured
};

MinisignKey make_minisign_key(const std::filesystem::path& folder, std::string_view name);

// Base64 of the signature file for `package`, signed by `minisign -S`.
std::string minisign_signature(const MinisignKey& key, const std::filesystem::path& folder,
                               std::string_view package, std::string_view trusted_comment,
                               bool legacy = false);

// Restores an environment variable when the test ends.
class SavedVariable {
 public:
  explicit SavedVariable(const char* name);
  ~SavedVariable();
  SavedVariable(const SavedVariable&) = delete;
  SavedVariable& operator=(const SavedVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> value_;
};

// Runs `task` on `runtime` and waits for its result.
template <class T>
T run_task(TaskRuntime& runtime, Task<T> task) {
  std::promise<T> promise;
  auto future = promise.get_future();
  spawn_task(runtime, [](Task<T> inner, std::promise<T>& done) -> Task<void> {
    done.set_value(co_await std::move(inner));
  }(std::move(task), promise));
  return future.get();
}

}  // namespace velmor::test
