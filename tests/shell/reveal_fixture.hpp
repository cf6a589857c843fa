#pragma once

// The opener component's reveal_item_in_dir as the bridge calls it, against a
// session bus of the test's own and the recording system handler. The
// environment is made before the process's first GIO call.

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>

#include "platform/shell/opener_component.hpp"
#include "tests/support/file_manager_bus.hpp"
#include "tests/support/test_support.hpp"

namespace velmor::reveal_test {

inline testing::TempDir* root = nullptr;
inline testing::RecordingSystemHandler handler;
inline testing::FileManagerBus bus;

class RevealEnvironment : public ::testing::Environment {
 public:
  explicit RevealEnvironment(bool with_file_manager) : with_file_manager_(with_file_manager) {}
  // The bus starts before the handler makes this process a subreaper, so the
  // daemon is no child that settle() would wait for.
  void SetUp() override {
    bus.start(with_file_manager_);
    root = new testing::TempDir();
    handler.install(root->path());
    ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);
  }
  void TearDown() override {
    bus.stop();
    delete root;
  }

 private:
  bool with_file_manager_;
};

class RevealTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bus.clear();
    handler.clear();
    ASSERT_TRUE(component_->initialize(app_, nullptr));
  }

  // Calls reveal_item_in_dir; the reply may come later, from any thread.
  void reveal(JsonValue args) {
    ComponentCall call;
    call.command = "reveal_item_in_dir";
    call.args = std::move(args);
    ASSERT_TRUE(component_->handle(app_, call, [this](Result<JsonValue> result) {
      std::lock_guard lock(mutex_);
      reply_.emplace(std::move(result));
      replied_.notify_all();
    }));
  }

  bool replied() {
    std::lock_guard lock(mutex_);
    return reply_.has_value();
  }

  // The reply, waited for with a generous hang guard.
  Result<JsonValue> wait_for_reply() {
    std::unique_lock lock(mutex_);
    if (!replied_.wait_for(lock, std::chrono::seconds(60), [this] { return reply_.has_value(); }))
      return ErrorValue("no reply");
    return *reply_;
  }

  // `count` new files spread over `folders` folders; their absolute paths.
  std::vector<std::string> paths(int count, int folders) const {
    std::vector<std::string> list;
    for (int i = 0; i < count; ++i) {
      std::filesystem::path folder = root->path() / ("folder " + std::to_string(i % folders));
      std::filesystem::create_directories(folder);
      std::filesystem::path file = folder / ("file " + std::to_string(i) + ".bin");
      std::ofstream(file) << i;
      list.push_back(file.string());
    }
    return list;
  }

  ApplicationHandle app_ = ApplicationHandle::create({});
  std::unique_ptr<Component> component_ = make_opener_component(false);
  std::mutex mutex_;
  std::condition_variable replied_;
  std::optional<Result<JsonValue>> reply_;
};

}  // namespace velmor::reveal_test
