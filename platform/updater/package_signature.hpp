#pragma once

// minisign signature verification of update packages (libsodium).

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/core/error.hpp"
#include "platform/updater/available_update.hpp"

namespace velmor {

struct SignatureCheck {
  std::string_view pubkey;     // base64 of a minisign public-key file
  std::string_view signature;  // base64 of a minisign signature file
  std::string_view announced_version;
  bool require_signed_version = false;
};

// Checks key id, the package signature (prehashed "ED" or legacy "Ed"), the
// global signature over the trusted comment and the signed version.
Status verify_minisign(std::span<const std::uint8_t> package, const SignatureCheck& check);

// Whether `pubkey` (base64 of a minisign public-key file) is a key the
// verification can use.
Status check_public_key(std::string_view pubkey);

// The check of the update's package against the configured public key.
Status verify_package_signature(const AvailableUpdate& update,
                                std::span<const std::uint8_t> package);

}  // namespace velmor
