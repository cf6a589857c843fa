#pragma once

// One-shot channel: the sender hands over at most one value; the receiver
// waits for it and gets nullopt when the sender was dropped without sending.
// Either end may live on any thread.

#include <asio/async_result.hpp>
#include <asio/use_awaitable.hpp>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/runtime/completion.hpp"
#include "platform/runtime/task.hpp"

namespace velmor {

namespace detail {

template <class T>
struct OneshotState {
  std::mutex mutex;
  std::optional<T> value;
  bool sender_closed = false;
  bool receiver_closed = false;
  Completion<std::optional<T>> waiter;

  // Called with the lock held once the sender is done.
  void wake(std::unique_lock<std::mutex>& lock) {
    sender_closed = true;
    if (!waiter) return;
    auto waiting = std::move(waiter);
    auto delivered = std::move(value);
    value.reset();
    lock.unlock();
    waiting.complete(std::move(delivered));
  }
};

}  // namespace detail

template <class T>
class OneshotSender {
 public:
  OneshotSender(OneshotSender&&) noexcept = default;
  OneshotSender& operator=(OneshotSender&& other) noexcept {
    if (this != &other) {
      close();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  ~OneshotSender() { close(); }

  // Hands the value over; ignored when the receiver is gone.
  void send(T value) {
    auto state = std::move(state_);
    if (!state) return;
    std::unique_lock lock(state->mutex);
    if (!state->receiver_closed) state->value = std::move(value);
    state->wake(lock);
  }

 private:
  friend std::pair<OneshotSender<T>, OneshotReceiver<T>> oneshot_channel<T>();
  explicit OneshotSender(std::shared_ptr<detail::OneshotState<T>> state)
      : state_(std::move(state)) {}

  void close() {
    auto state = std::move(state_);
    if (!state) return;
    std::unique_lock lock(state->mutex);
    state->wake(lock);
  }

  std::shared_ptr<detail::OneshotState<T>> state_;
};

template <class T>
class OneshotReceiver {
 public:
  OneshotReceiver(OneshotReceiver&&) noexcept = default;
  OneshotReceiver& operator=(OneshotReceiver&&) noexcept = default;
  ~OneshotReceiver() {
    if (!state_) return;
    std::lock_guard lock(state_->mutex);
    state_->receiver_closed = true;
    state_->value.reset();
  }

  // Waits for the value; nullopt when the sender was dropped without sending.
  // Called at most once.
  Task<std::optional<T>> receive() {
    auto state = state_;
    return asio::async_initiate<const asio::use_awaitable_t<>&, void(std::optional<T>)>(
        [state](auto handler) {
          std::unique_lock lock(state->mutex);
          Completion<std::optional<T>> completion(std::move(handler));
          if (state->sender_closed) {
            auto delivered = std::move(state->value);
            state->value.reset();
            lock.unlock();
            completion.complete(std::move(delivered));
            return;
          }
          state->waiter = std::move(completion);
        },
        asio::use_awaitable);
  }

 private:
  friend std::pair<OneshotSender<T>, OneshotReceiver<T>> oneshot_channel<T>();
  explicit OneshotReceiver(std::shared_ptr<detail::OneshotState<T>> state)
      : state_(std::move(state)) {}

  std::shared_ptr<detail::OneshotState<T>> state_;
};

template <class T>
std::pair<OneshotSender<T>, OneshotReceiver<T>> oneshot_channel() {
  auto state = std::make_shared<detail::OneshotState<T>>();
  return {OneshotSender<T>(state), OneshotReceiver<T>(state)};
}

}  // namespace velmor
