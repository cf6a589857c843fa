/*
 * Runs one update cycle: builds the updater client with the check timeout, checks for an update
 * and downloads it with the download timeout. It then asks in the preferred UI language through
 * the message box, and installs and restarts on a yes. No update means success at once; any
 * failing step ends the cycle with its error.
 */
#include "src/updater/update_cycle.hpp"

#include <memory>
#include <string>

#include "platform/locale/preferred_ui_language.hpp"
#include "platform/message_box/message_box.hpp"
#include "platform/updater/text_helpers.hpp"
#include "platform/updater/updater.hpp"
#include "src/updater/update_prompt_texts.hpp"

namespace velmor {

Task<Status> check_and_prompt(const ApplicationHandle& app, UpdateCycleTimeouts timeouts) {
  auto builder = updater_builder(app);
  if (!builder) co_return builder.error();
  builder->timeout = timeouts.check;
  auto client = updater_build(std::move(*builder));
  if (!client) co_return client.error();

  auto found = co_await updater_check(*client);
  if (!found) co_return found.error();
  // An empty optional means no update is available.
  if (!*found) co_return Status();
  AvailableUpdate update = std::move(**found);

  update.download_timeout = timeouts.download;
  auto package = co_await updater_download(update);
  if (!package) co_return package.error();

  const std::optional<std::string> language = preferred_ui_language();
  const UpdatePromptTexts texts =
      update_ready_texts(language ? std::optional<std::string_view>(*language) : std::nullopt);

  // The answer callback owns the sender; a box that is never answered drops
  // it, which closes the channel.
  auto [sender, receiver] = oneshot_channel<bool>();
  auto answer_sender = std::make_shared<OneshotSender<bool>>(std::move(sender));
  const auto message_box = app.component_state<MessageBoxState>();
  std::string message(texts.prompt_message);
  replace_all(message, "{version}", update.version);
  // Without message box state no callback exists, so the reset below closes the channel and the
  // cycle counts as declined.
  if (message_box) {
    message_box->show_message_box(
        std::string(texts.prompt_title), std::move(message), std::string(texts.restart_label),
        std::string(texts.later_label),
        [answer_sender](bool accepted) { answer_sender->send(accepted); });
  }
  // Dropping this reference leaves the callback as the sender's only owner.
  answer_sender.reset();

  const std::optional<bool> accepted = co_await receiver.receive();
  // A channel closed without an answer yields an empty value, which counts as declined.
  if (accepted.value_or(false)) {
    if (Status installed = updater_install(update, package->bytes()); !installed) {
      co_return installed;
    }
    // The app restarts only after a successful install.
    restart_app(app);
  }
  co_return Status();
}

}  // namespace velmor
