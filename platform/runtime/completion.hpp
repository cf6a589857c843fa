#pragma once

// A type-erased, move-only completion handler for one value. Calling it from
// any thread resumes the waiting coroutine on the coroutine's own executor.

#include <asio/associated_executor.hpp>
#include <asio/post.hpp>
#include <memory>
#include <shared_mutex>
#include <utility>

namespace velmor {

namespace detail {
// Held shared while a completion is handed to a runtime from outside it; a
// runtime takes it exclusively before it is torn down.
std::shared_mutex& completion_post_guard();
}  // namespace detail

template <class Value>
class Completion {
 public:
  Completion() = default;

  template <class Handler>
  explicit Completion(Handler handler)
      : impl_(std::make_unique<Impl<Handler>>(std::move(handler))) {}

  explicit operator bool() const { return impl_ != nullptr; }

  // Hands `value` to the waiter; the completion is empty afterwards.
  void complete(Value value) {
    auto impl = std::move(impl_);
    impl->complete(std::move(value));
  }

 private:
  struct Base {
    virtual ~Base() = default;
    virtual void complete(Value value) = 0;
  };

  template <class Handler>
  struct Impl final : Base {
    explicit Impl(Handler h) : handler(std::move(h)) {}
    void complete(Value value) override {
      auto executor = asio::get_associated_executor(handler);
      std::shared_lock guard(detail::completion_post_guard());
      asio::post(executor, [h = std::move(handler), v = std::move(value)]() mutable {
        std::move(h)(std::move(v));
      });
    }
    Handler handler;
  };

  std::unique_ptr<Base> impl_;
};

}  // namespace velmor
