#pragma once

// The opener component's state: hands addresses and files to the system's
// default handler and shows files in the file manager. Callable from any thread.

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "platform/core/error.hpp"

namespace velmor {

class OpenerState {
 public:
  OpenerState();
  ~OpenerState();  // answers the reveals still pending with an error
  OpenerState(const OpenerState&) = delete;
  OpenerState& operator=(const OpenerState&) = delete;

  // An address (anything with a scheme) or a file path, opened with the
  // default application for it.
  Status open_with_system_handler(std::string_view text) const;

  // Shows the files selected in their folders with one ShowItems call to the
  // session bus's org.freedesktop.FileManager1 for the whole list; where that
  // fails, opens each distinct folder once. Returns at once: the work runs on
  // the opener's own thread, which then calls `done` with the outcome.
  void reveal_in_folders(std::vector<std::filesystem::path> paths,
                         std::function<void(Status)> done) const;

  // reveal_in_folders for one file, waiting for its outcome; never on the
  // main thread.
  Status reveal_in_folder(const std::filesystem::path& path) const;

 private:
  class RevealThread;
  RevealThread& reveals() const;

  mutable std::once_flag reveals_started_;
  mutable std::unique_ptr<RevealThread> reveals_;  // started by the first reveal
};

}  // namespace velmor
