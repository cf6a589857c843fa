#pragma once

// Runs download tasks against real servers, a real Downloads folder and the
// recording system handler; the environment is made before any GIO call.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include "platform/opener/opener.hpp"
#include "src/downloads/download_task.hpp"
#include "tests/support/test_support.hpp"

namespace velmor::download_test {

inline testing::TempDir* root = nullptr;
inline testing::RecordingSystemHandler handler;
inline testing::TestCertificate certificate;

class HandlerEnvironment : public ::testing::Environment {
 public:
  explicit HandlerEnvironment(bool handle_folders) : handle_folders_(handle_folders) {}
  void SetUp() override {
    root = new testing::TempDir();
    handler.install(root->path(), handle_folders_);
    certificate = testing::TestCertificate::make(root->path());
    ::setenv("SSL_CERT_FILE", certificate.cert_file.c_str(), 1);
    ::setenv("NO_PROXY", "127.0.0.1,localhost", 1);
  }
  void TearDown() override { delete root; }

 private:
  bool handle_folders_;
};

inline std::filesystem::path downloads() { return handler.home() / "Downloads"; }

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline std::vector<std::string> downloaded_names() {
  std::vector<std::string> names;
  if (!std::filesystem::is_directory(downloads())) return names;
  for (const auto& entry : std::filesystem::directory_iterator(downloads())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

struct Outcome {
  std::string standard_error;
  std::vector<std::string> handed_over;  // to the system handler, in any order
};

// Runs one task per address to its end and waits for the launched handlers.
inline Outcome run_downloads(const std::vector<std::string>& addresses,
                             DownloadSettings settings = {}) {
  auto app = ApplicationHandle::create({});
  app.manage(std::make_shared<OpenerState>());
  testing::StderrCapture capture;
  for (const auto& address : addresses) {
    auto url = parse_url(address);
    if (!url) throw std::runtime_error(url.error().message());
    spawn_task(app.runtime(),
               run_download_task(DownloadRequest{app.clone(), std::move(*url)}, settings));
  }
  app.runtime().wait_idle();
  handler.settle();
  Outcome outcome;
  outcome.standard_error = capture.finish();
  outcome.handed_over = handler.records();
  return outcome;
}

inline Outcome run_download(const std::string& address, DownloadSettings settings = {}) {
  return run_downloads({address}, settings);
}

class DownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::error_code ignored;
    std::filesystem::remove_all(downloads(), ignored);
    handler.clear();
  }
};

}  // namespace velmor::download_test
