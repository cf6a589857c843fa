#include "platform/updater/package_signature.hpp"

#include <gtest/gtest.h>
#include <sodium.h>

#include "tests/support/test_support.hpp"
#include "tests/updater/updater_test_support.hpp"

namespace velmor {
namespace {

using test::as_bytes;

class PackageSignature : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new testing::TempDir();
    key_ = new test::MinisignKey(test::make_minisign_key(folder_->path(), "release"));
    other_key_ = new test::MinisignKey(test::make_minisign_key(folder_->path(), "other"));
  }
  static void TearDownTestSuite() {
    delete other_key_;
    delete key_;
    delete folder_;
  }

  static std::string sign(std::string_view package, std::string_view comment, bool legacy = false,
                          const test::MinisignKey* key = nullptr) {
    return test::minisign_signature(key ? *key : *key_, folder_->path(), package, comment, legacy);
  }
  static Status verify(std::string_view package, const std::string& signature,
                       std::string_view announced = "1.3.0", bool require_signed_version = true) {
    return verify_minisign(as_bytes(package),
                           {key_->pubkey_base64, signature, announced, require_signed_version});
  }

  static inline testing::TempDir* folder_ = nullptr;
  static inline test::MinisignKey* key_ = nullptr;
  static inline test::MinisignKey* other_key_ = nullptr;
  const std::string package_ = "MZ package bytes \x01\x02\x03";
};

TEST_F(PackageSignature, AcceptsBothAlgorithmsAndVersionForms) {
  const struct {
    const char* comment;
    bool legacy;
    const char* announced;
  } cases[] = {
      {"timestamp:1700000000\tversion:1.3.0", false, "1.3.0"},
      {"timestamp:1700000000\tversion:1.3.0", true, "1.3.0"},
      {"version:v1.3.0\tfile:velmor.zip", false, "1.3.0"},
      {"timestamp:1\tfile:x\tversion:2.0.0-rc.1", true, "2.0.0-rc.1"},
      {"version:nightly", false, "nightly"},
  };
  for (const auto& c : cases) {
    const Status status = verify(package_, sign(package_, c.comment, c.legacy), c.announced);
    EXPECT_TRUE(status.ok()) << c.comment << (c.legacy ? " legacy: " : ": ")
                             << status.error().message();
  }
}

TEST_F(PackageSignature, RefusesChangedBytes) {
  for (bool legacy : {false, true}) {
    const std::string signature = sign(package_, "version:1.3.0", legacy);
    std::string flipped = package_;
    flipped[3] ^= 0x01;
    EXPECT_FALSE(verify(flipped, signature).ok()) << legacy;
    EXPECT_FALSE(verify(package_ + "x", signature).ok()) << legacy;
  }
}

TEST_F(PackageSignature, RefusesAnEditedTrustedComment) {
  const std::string signature = sign(package_, "timestamp:1\tversion:1.3.0");
  std::string text(signature.size(), '\0');
  std::size_t length = 0;
  ASSERT_EQ(sodium_base642bin(reinterpret_cast<unsigned char*>(text.data()), text.size(),
                              signature.data(), signature.size(), nullptr, &length, nullptr,
                              sodium_base64_VARIANT_ORIGINAL),
            0);
  text.resize(length);
  const std::size_t at = text.find("timestamp:1");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 11, "timestamp:2");
  const Status status = verify(package_, test::to_base64(text));
  ASSERT_FALSE(status.ok());
  EXPECT_NE(status.error().message().find("trusted comment"), std::string::npos)
      << status.error().message();
}

TEST_F(PackageSignature, RefusesAnotherKey) {
  const Status status = verify(package_, sign(package_, "version:1.3.0", false, other_key_));
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().message(),
            "The signature was created with a different key than the one provided");
}

TEST_F(PackageSignature, SignedVersionRule) {
  const Status other_version = verify(package_, sign(package_, "timestamp:1\tversion:1.2.9"));
  ASSERT_FALSE(other_version.ok());
  EXPECT_EQ(other_version.error().message(),
            "The update was signed for version 1.2.9 but the update endpoint announced version "
            "1.3.0. The endpoint "
            "response may have been tampered with to force installing a different release.");

  const std::string unversioned = sign(package_, "timestamp:1700000000\tfile:velmor.zip");
  const Status required = verify(package_, unversioned);
  ASSERT_FALSE(required.ok());
  EXPECT_EQ(required.error().message(),
            "The update signature does not specify the version it was signed for, which "
            "`requireSignedVersion` "
            "requires. Re-sign and re-publish this release, or disable `requireSignedVersion`.");
  EXPECT_TRUE(verify(package_, unversioned, "1.3.0", false).ok());

  // Only a field that begins with "version:" counts.
  EXPECT_FALSE(verify(package_, sign(package_, "myversion:1.3.0")).ok());
}

TEST_F(PackageSignature, RefusesMalformedSignatureTexts) {
  const std::string good = sign(package_, "version:1.3.0");
  EXPECT_FALSE(verify(package_, "not base64 at all!").ok());
  EXPECT_FALSE(verify(package_, good.substr(0, good.size() / 2)).ok());

  const Status not_utf8 = verify(package_, test::to_base64("untrusted comment: \xFF\xFE\n"));
  ASSERT_FALSE(not_utf8.ok());
  EXPECT_EQ(not_utf8.error().message(), "failed to decode the signature: it is not UTF-8 text");

  const Status bad_key =
      verify_minisign(as_bytes(package_), {test::to_base64("\xC3\x28"), good, "1.3.0", true});
  ASSERT_FALSE(bad_key.ok());
  EXPECT_EQ(bad_key.error().message(), "failed to decode the public key: it is not UTF-8 text");
}

}  // namespace
}  // namespace velmor
