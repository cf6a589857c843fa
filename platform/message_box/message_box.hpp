#pragma once

// The message-box component ("dialog"): two-button boxes whose answer comes
// back through a callback. The window itself comes from a presenter that the
// shell installs.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/shell/component.hpp"

namespace velmor {

struct MessageBoxRequest {
  std::string title;
  std::string message;
  std::string accept_label;
  std::string decline_label;
};

// Shows the box and returns at once (it is called on the caller's thread). The
// box is a top-level information box without an owner window, with the
// accepting button first and default; when it closes, `answer` is called with
// true for the accepting button and false for anything else (the other
// button, the close control, Escape). Dropping `answer` without calling it
// means the box could not be shown.
using MessageBoxPresenter =
    std::function<void(MessageBoxRequest request, std::function<void(bool)> answer)>;

class MessageBoxState : public std::enable_shared_from_this<MessageBoxState> {
 public:
  void set_presenter(MessageBoxPresenter presenter);

  // Returns at once. `answer` is called at most once; when the box cannot be
  // shown, or this state is released first, it is released without a call.
  void show_message_box(std::string title, std::string message, std::string accept_label,
                        std::string decline_label, std::function<void(bool)> answer);

 private:
  void finish(std::uint64_t id, std::optional<bool> answer);

  std::mutex mutex_;
  MessageBoxPresenter presenter_;
  std::uint64_t next_id_ = 0;
  std::map<std::uint64_t, std::function<void(bool)>> pending_;
};

class MessageBoxComponent : public Component {
 public:
  std::string_view name() const override { return "dialog"; }
  Status initialize(const ApplicationHandle& app, const JsonValue* section) override;
  // The tables grant no command of this component.
  bool handle(const ApplicationHandle& app, const ComponentCall& call,
              ComponentReply reply) override;
};

std::unique_ptr<Component> make_message_box_component();

}  // namespace velmor
