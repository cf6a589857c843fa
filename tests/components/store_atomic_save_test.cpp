// A process killed at any moment while it saves leaves the old or the new file.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "platform/core/json.hpp"
#include "temp_folder.hpp"

namespace velmor {
namespace {

// Spawns the STORE_SAVE_LOOP program with the folder as its argument and its standard output
// connected to a pipe. Returns the child's pid, or -1 on failure, and sets output to the read end
// of the pipe. Closing the write end in the parent lets read see end-of-file if the child exits.
pid_t start_saver(const std::filesystem::path& folder, int& output) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  std::string program = STORE_SAVE_LOOP;
  std::string argument = folder.string();
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);
  output = pipe_fds[0];
  return pid;
}

TEST(StoreAtomicSave, KilledSaverLeavesACompleteFile) {
  const testing::TempFolder folder;
  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<int> delay_us(0, 5000);
  const std::string contents[] = {std::string(256 * 1024, 'a'), std::string(256 * 1024, 'b')};

  // Thirty runs, each killing the saver at a random moment between 0 and 5 ms after it first
  // reports.
  for (int attempt = 0; attempt < 30; ++attempt) {
    int output = -1;
    const pid_t pid = start_saver(folder.path(), output);
    ASSERT_GT(pid, 0);
    char line[16] = {};
    // Blocks until the saver writes its first line, which the test takes to mean a first save has
    // happened.
    const ssize_t got = ::read(output, line, sizeof line - 1);
    ::close(output);
    ASSERT_GT(got, 0) << "the saver ended before its first save";
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
    ::kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // Checks that the child died from the kill rather than exiting with a failure of its own.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the saver failed";

    std::ifstream in(folder.path() / "atomic.json");
    std::stringstream text;
    text << in.rdbuf();
    // Parses without throwing, so a truncated file simply fails the object check below.
    const JsonValue data = JsonValue::parse(text.str(), nullptr, false);
    ASSERT_TRUE(data.is_object()) << "attempt " << attempt << ": " << text.str().size() << " bytes";
    const JsonValue* round = json_member(data, "round");
    ASSERT_NE(round, nullptr);
    ASSERT_TRUE(round->is_number_unsigned());
    // The round's parity selects the expected content: 'a' for even rounds and 'b' for odd ones. A
    // file whose content does not match its own round would be a mix of two saves.
    EXPECT_EQ(data["content"], contents[round->get<unsigned>() % 2]);

    // Each start removes what the savers killed before left behind.
    int temporary_files = 0;
    // Counts leftover files starting with ".store-". At most one may remain, the one the saver
    // killed in this run was writing.
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
      if (entry.path().filename().string().starts_with(".store-")) ++temporary_files;
    }
    EXPECT_LE(temporary_files, 1) << "attempt " << attempt;
  }
}

}  // namespace
}  // namespace velmor
