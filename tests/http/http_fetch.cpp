#include "tests/http/http_fetch.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace velmor::http_test {

namespace {

testing::TempDir* certificate_dir = nullptr;
testing::TestCertificate certificate;

// Trust and proxy settings, made before the first transfer.
class TrustEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    certificate_dir = new testing::TempDir();
    certificate = testing::TestCertificate::make(certificate_dir->path());
    ::setenv("SSL_CERT_FILE", certificate.cert_file.c_str(), 1);
    ::setenv("NO_PROXY", "127.0.0.1,localhost", 1);
  }
  void TearDown() override { delete certificate_dir; }
};
const auto* const trust_environment = ::testing::AddGlobalTestEnvironment(new TrustEnvironment);

}  // namespace

const testing::TestCertificate& trusted_certificate() { return certificate; }

}  // namespace velmor::http_test
