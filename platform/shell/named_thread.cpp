/*
 * Starts POSIX threads with a given stack size and name, wrapped in a move-only handle that joins
 * on destruction. The name and body reach the new thread in a heap ThreadStart. Its ownership
 * passes to thread_main once pthread_create succeeds; on failure the spawner deletes it.
 */
#include "platform/shell/named_thread.hpp"

#include <pthread.h>

#include <cstring>
#include <memory>
#include <utility>

namespace velmor {

namespace {

struct ThreadStart {
  std::string name;
  std::function<void()> body;
};

void* thread_main(void* data) {
  // Owning the start block here frees it once the body returns.
  std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(data));
  // Linux keeps at most 15 bytes of a thread's name.
  pthread_setname_np(pthread_self(), start->name.substr(0, 15).c_str());
  start->body();
  return nullptr;
}

}  // namespace

NamedThread::NamedThread(NamedThread&& other) noexcept
    : handle_(other.handle_), joinable_(std::exchange(other.joinable_, false)) {}

NamedThread::~NamedThread() { join(); }

void NamedThread::join() {
  // Clearing the flag first turns a second join, or the destructor after a join, into a no-op; a
  // moved-from handle is not joinable either.
  if (!joinable_) return;
  joinable_ = false;
  pthread_join(static_cast<pthread_t>(handle_), nullptr);
}

Result<NamedThread> spawn_named_thread(std::string name, std::size_t stack_size,
                                       std::function<void()> body) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  int rc = pthread_attr_setstacksize(&attributes, stack_size);
  auto* start = new ThreadStart{std::move(name), std::move(body)};
  pthread_t thread{};
  // A stack size the attributes refuse skips creation and is reported through the same error path.
  if (rc == 0) rc = pthread_create(&thread, &attributes, thread_main, start);
  pthread_attr_destroy(&attributes);
  if (rc != 0) {
    delete start;
    return ErrorValue(std::strerror(rc));
  }
  NamedThread handle;
  handle.handle_ = static_cast<unsigned long>(thread);
  handle.joinable_ = true;
  return handle;
}

}  // namespace velmor
