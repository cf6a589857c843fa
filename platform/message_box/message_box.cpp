/*
 * Shows two-button boxes through an installed presenter and routes each answer to the caller's
 * callback by id. show_message_box files the callback under a fresh id, then gives the presenter a
 * callback holding a shared AnswerOnce; a click, or the presenter dropping that callback, runs
 * finish at most once for the id. finish takes the entry out under the lock and calls the stored
 * callback only for a real answer.
 */
#include "platform/message_box/message_box.hpp"

namespace velmor {
namespace {

// Hands the answer back to the state once; releases the waiting callback when
// dropped unanswered.
class AnswerOnce {
 public:
  using Finish = std::function<void(std::optional<bool>)>;
  explicit AnswerOnce(Finish finish) : finish_(std::move(finish)) {}
  ~AnswerOnce() {
    if (finish_) finish_(std::nullopt);
  }
  AnswerOnce(const AnswerOnce&) = delete;
  AnswerOnce& operator=(const AnswerOnce&) = delete;

  void answer(bool accepted) {
    std::unique_lock lock(mutex_);
    // Moving the function out under the lock leaves it empty, so a second answer or the later
    // destructor does nothing.
    Finish finish = std::move(finish_);
    finish_ = nullptr;
    lock.unlock();
    if (finish) finish(accepted);
  }

 private:
  std::mutex mutex_;
  Finish finish_;
};

}  // namespace

void MessageBoxState::set_presenter(MessageBoxPresenter presenter) {
  std::lock_guard lock(mutex_);
  presenter_ = std::move(presenter);
}

void MessageBoxState::show_message_box(std::string title, std::string message,
                                       std::string accept_label, std::string decline_label,
                                       std::function<void(bool)> answer) {
  std::unique_lock lock(mutex_);
  if (!presenter_ || !answer) return;
  MessageBoxPresenter presenter = presenter_;
  const std::uint64_t id = next_id_++;
  pending_.emplace(id, std::move(answer));
  // Unlocked before the presenter runs, since it may answer at once on this thread and re-enter
  // finish, which takes the same mutex.
  lock.unlock();

  // Through the weak reference, a box that outlives the state finds nothing to finish.
  std::weak_ptr<MessageBoxState> weak = weak_from_this();
  auto once = std::make_shared<AnswerOnce>([weak, id](std::optional<bool> result) {
    if (auto state = weak.lock()) state->finish(id, result);
  });
  presenter(MessageBoxRequest{std::move(title), std::move(message), std::move(accept_label),
                              std::move(decline_label)},
            [once = std::move(once)](bool accepted) { once->answer(accepted); });
}

void MessageBoxState::finish(std::uint64_t id, std::optional<bool> answer) {
  std::unique_lock lock(mutex_);
  auto found = pending_.find(id);
  if (found == pending_.end()) return;
  std::function<void(bool)> callback = std::move(found->second);
  pending_.erase(found);
  lock.unlock();
  // nullopt means the presenter dropped its callback, so the stored callback is destroyed without
  // a call.
  if (answer) callback(*answer);
}

Status MessageBoxComponent::initialize(const ApplicationHandle& app, const JsonValue*) {
  app.manage(std::make_shared<MessageBoxState>());
  return {};
}

bool MessageBoxComponent::handle(const ApplicationHandle&, const ComponentCall&, ComponentReply) {
  return false;
}

std::unique_ptr<Component> make_message_box_component() {
  return std::make_unique<MessageBoxComponent>();
}

}  // namespace velmor
