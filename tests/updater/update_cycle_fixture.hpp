#pragma once

// An application with the updater and message-box components' states, an
// HTTPS update endpoint and a presenter that answers the restart prompt.

#include <gtest/gtest.h>
#include <httplib.h>
#include <stdlib.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "platform/message_box/message_box.hpp"
#include "platform/updater/updater.hpp"
#include "tests/support/test_support.hpp"
#include "tests/updater/updater_test_support.hpp"

namespace velmor::test {

enum class PromptAnswer { accept, decline, drop };

class UpdateCycleFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SSL_CERT_FILE", certificate_.cert_file.c_str(), 1);
    setenv("TMPDIR", folder_.path().c_str(), 1);
    key_ = make_minisign_key(folder_.path(), "release");
    server_.server().Get("/latest.json",
                         [this](const httplib::Request&, httplib::Response& response) {
                           ++checks_;
                           if (release_.is_null()) {
                             response.status = 204;
                           } else {
                             response.set_content(release_.dump(), "application/json");
                           }
                         });
    server_.server().Get("/package", [this](const httplib::Request&, httplib::Response& response) {
      ++downloads_;
      response.set_content(package_, "application/octet-stream");
    });
  }

  // The application as the shell sets it up, with `endpoint_path` configured.
  ApplicationHandle make_app(const std::string& endpoint_path = "/latest.json") {
    if (server_.port() == 0) server_.start();
    ApplicationHandle app = ApplicationHandle::create(
        ApplicationSetup{nullptr, nullptr, {"--minimized"}, [this] { ++restarts_; }});
    auto updater = std::make_shared<UpdaterState>();
    const JsonValue section = {{"endpoints", {server_.url(endpoint_path)}},
                               {"pubkey", key_.pubkey_base64},
                               {"requireSignedVersion", true},
                               {"windows", {{"installMode", "passive"}}}};
    updater->config = *read_updater_config(&section);
    updater->app_name = "velmor";
    updater->current_version = *parse_version("1.2.0");
    updater->arguments = app.arguments();
    app.manage(updater);
    message_box_ = std::make_shared<MessageBoxState>();
    message_box_->set_presenter(
        [this](MessageBoxRequest request, std::function<void(bool)> answer) {
          std::lock_guard lock(mutex_);
          prompts_.push_back(std::move(request));
          downloads_at_prompt_ = downloads_;
          if (answer_ == PromptAnswer::drop) return;
          std::thread([answer = std::move(answer), accepted = answer_ == PromptAnswer::accept] {
            answer(accepted);
          }).detach();
        });
    app.manage(message_box_);
    return app;
  }

  // Publishes `package` as release `version`, signed for `signed_version`.
  void publish(std::string_view version, std::string package,
               std::string_view signed_version = "1.3.0") {
    package_ = std::move(package);
    const std::string signature = minisign_signature(
        key_, folder_.path(), package_, "timestamp:1\tversion:" + std::string(signed_version));
    release_ = {
        {"version", version},
        {"platforms",
         {{"windows-x86_64", {{"url", server_.url("/package")}, {"signature", signature}}}}}};
  }

  SavedVariable tmpdir_{"TMPDIR"};
  SavedVariable language_{"LANGUAGE"};
  SavedVariable lc_all_{"LC_ALL"};
  SavedVariable lang_{"LANG"};
  testing::TempDir folder_;
  testing::TestCertificate certificate_ = testing::TestCertificate::make(folder_.path());
  testing::TestHttpServer server_{certificate_};
  MinisignKey key_;
  JsonValue release_;
  std::string package_;
  std::shared_ptr<MessageBoxState> message_box_;
  PromptAnswer answer_ = PromptAnswer::decline;

  std::mutex mutex_;
  std::vector<MessageBoxRequest> prompts_;
  std::atomic<int> checks_ = 0;
  std::atomic<int> downloads_ = 0;
  int downloads_at_prompt_ = -1;
  std::atomic<int> restarts_ = 0;
};

}  // namespace velmor::test
