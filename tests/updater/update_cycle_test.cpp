#include "src/updater/update_cycle.hpp"

#include "tests/updater/update_cycle_fixture.hpp"

namespace velmor {
namespace {

using namespace std::chrono_literals;

class UpdateCycle : public test::UpdateCycleFixture {
 protected:
  Status cycle(const ApplicationHandle& app, UpdateCycleTimeouts timeouts = {}) {
    return test::run_task(app.runtime(), check_and_prompt(app, timeouts));
  }
};

TEST_F(UpdateCycle, NoNewerReleaseShowsNothing) {
  const ApplicationHandle app = make_app();
  EXPECT_TRUE(cycle(app).ok());
  publish("1.2.0", "MZ same version", "1.2.0");
  EXPECT_TRUE(cycle(app).ok());
  EXPECT_EQ(checks_, 2);
  EXPECT_EQ(downloads_, 0);
  EXPECT_TRUE(prompts_.empty());
}

TEST_F(UpdateCycle, AsksInTheUsersLanguageOnceThePackageIsVerified) {
  setenv("LANGUAGE", "pt_BR:en", 1);
  const ApplicationHandle app = make_app();
  publish("v1.3.0", "MZ installer");
  ASSERT_TRUE(cycle(app).ok());
  ASSERT_EQ(prompts_.size(), 1u);
  EXPECT_EQ(prompts_[0].title, "Atualiza\xC3\xA7\xC3\xA3o pronta");
  EXPECT_EQ(prompts_[0].message, "A velmor 1.3.0 j\xC3\xA1 foi baixada. Reiniciar agora?");
  EXPECT_EQ(prompts_[0].accept_label, "Reiniciar");
  EXPECT_EQ(prompts_[0].decline_label, "Mais tarde");
  EXPECT_EQ(downloads_at_prompt_, 1);

  // Declined: the next cycle finds, downloads and offers the same release again.
  unsetenv("LANGUAGE");
  setenv("LC_ALL", "C", 1);
  setenv("LANG", "", 1);
  ASSERT_TRUE(cycle(app).ok());
  ASSERT_EQ(prompts_.size(), 2u);
  EXPECT_EQ(prompts_[1].title, "Update ready");
  EXPECT_EQ(prompts_[1].message, "velmor 1.3.0 is downloaded. Restart now?");
  EXPECT_EQ(downloads_, 2);
  EXPECT_EQ(restarts_, 0);
}

TEST_F(UpdateCycle, AClosedOrMissingBoxCountsAsDeclining) {
  answer_ = test::PromptAnswer::drop;
  const ApplicationHandle app = make_app();
  publish("1.3.0", "MZ installer");
  EXPECT_TRUE(cycle(app).ok());
  EXPECT_EQ(prompts_.size(), 1u);
  message_box_->set_presenter(nullptr);
  EXPECT_TRUE(cycle(app).ok());
  EXPECT_EQ(prompts_.size(), 1u);
  EXPECT_EQ(restarts_, 0);
}

TEST_F(UpdateCycle, AnInstallerThatCannotStartFailsTheCycle) {
  answer_ = test::PromptAnswer::accept;
  const ApplicationHandle app = make_app();
  publish("1.3.0", "MZ but not a program of this system");
  const Status status = cycle(app);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().message(),
            "An attempt was made to load a program with an incorrect format.");
  EXPECT_EQ(restarts_, 0);
}

TEST_F(UpdateCycle, DownloadAndSignatureFailuresEndTheCycleBeforeThePrompt) {
  const ApplicationHandle app = make_app();
  publish("1.3.0", "MZ installer", "1.2.9");
  Status status = cycle(app);
  ASSERT_FALSE(status.ok());
  EXPECT_TRUE(status.error().message().starts_with("The update was signed for version 1.2.9"))
      << status.error().message();

  release_["platforms"]["windows-x86_64"]["url"] = server_.url("/nothing-here");
  status = cycle(app);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().message(), "Download request failed with status: 404 Not Found");
  EXPECT_TRUE(prompts_.empty());
}

TEST_F(UpdateCycle, TimeoutsFailTheCycle) {
  std::timed_mutex gate;
  gate.lock();
  server_.server().Get("/slow.json", [&](const httplib::Request&, httplib::Response& response) {
    if (gate.try_lock_for(10s)) gate.unlock();
    response.status = 204;
  });
  const ApplicationHandle app = make_app("/slow.json");
  const Status status = cycle(app, UpdateCycleTimeouts{300ms, 1200s});
  gate.unlock();
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().kind(), ErrorKind::timed_out) << status.error().message();
}

TEST(MessageBox, AnswersOnceAndReleasesUnansweredCallbacks) {
  auto state = std::make_shared<MessageBoxState>();
  std::function<void(bool)> kept;
  state->set_presenter(
      [&](MessageBoxRequest, std::function<void(bool)> answer) { kept = std::move(answer); });

  int calls = 0;
  state->show_message_box("t", "m", "yes", "no",
                          [&](bool accepted) { calls += accepted ? 1 : 100; });
  kept(true);
  kept(false);
  EXPECT_EQ(calls, 1);

  // A presenter that drops the answer, and a state released first: the
  // callback is released without a call.
  auto sentinel = std::make_shared<int>(0);
  std::weak_ptr<int> watch = sentinel;
  state->show_message_box("t", "m", "yes", "no",
                          [sentinel = std::move(sentinel), &calls](bool) { ++calls; });
  EXPECT_FALSE(watch.expired());
  kept = nullptr;
  EXPECT_TRUE(watch.expired());

  auto second = std::make_shared<int>(0);
  watch = second;
  state->show_message_box("t", "m", "yes", "no",
                          [second = std::move(second), &calls](bool) { ++calls; });
  state.reset();
  EXPECT_TRUE(watch.expired());
  kept(true);
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace velmor
