#pragma once

// Threads with a chosen name and stack size.

#include <cstddef>
#include <functional>
#include <string>

#include "platform/core/error.hpp"

namespace velmor {

class NamedThread {
 public:
  NamedThread() = default;
  NamedThread(NamedThread&& other) noexcept;
  NamedThread& operator=(NamedThread&&) = delete;
  ~NamedThread();  // joins a thread not yet joined

  // Waits for the thread to end.
  void join();

 private:
  friend Result<NamedThread> spawn_named_thread(std::string name, std::size_t stack_size,
                                                std::function<void()> body);
  unsigned long handle_ = 0;
  bool joinable_ = false;
};

// Starts `body` on a new thread; the error carries the system's description
// when the thread cannot be created.
Result<NamedThread> spawn_named_thread(std::string name, std::size_t stack_size,
                                       std::function<void()> body);

}  // namespace velmor
