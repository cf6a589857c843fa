/*
 * Verifies a package against a minisign signature with libsodium. The base64-wrapped key and
 * signature files are decoded to UTF-8 text, split into lines and parsed; their key ids must
 * match; the Ed25519 signature is checked over the package or, when prehashed, its BLAKE2b digest;
 * then the global signature is checked over the signature bytes followed by the trusted comment.
 * Last, the comment's version field is compared with the announced version. The first failure ends
 * the check with an error.
 */
#include "platform/updater/package_signature.hpp"

#include <sodium.h>

#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/utf8.hpp"
#include "platform/semver/semantic_version.hpp"

namespace velmor {
namespace {

constexpr std::size_t kKeyIdSize = 8;

struct PublicKey {
  std::array<unsigned char, kKeyIdSize> key_id{};
  std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> key{};
};

struct Signature {
  bool prehashed = false;
  std::array<unsigned char, kKeyIdSize> key_id{};
  std::array<unsigned char, crypto_sign_BYTES> signature{};
  std::string trusted_comment;
  std::array<unsigned char, crypto_sign_BYTES> global_signature{};
};

Result<std::vector<unsigned char>> decode_base64(std::string_view text, std::string_view what) {
  // text.size() / 4 * 3 + 3 bounds the decoded length. Carriage returns and newlines are skipped,
  // and any text left unparsed counts as failure.
  std::vector<unsigned char> bytes(text.size() / 4 * 3 + 3);
  std::size_t length = 0;
  const char* end = nullptr;
  if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), "\r\n", &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    // The offset at which decoding stopped, or 0 when none was reported.
    const std::size_t offset = end == nullptr ? 0 : static_cast<std::size_t>(end - text.data());
    return ErrorValue(std::string("invalid base64 in the ")
                          .append(what)
                          .append(" at offset ")
                          .append(std::to_string(offset)));
  }
  bytes.resize(length);
  return bytes;
}

// Base64 text -> UTF-8 text of a minisign file.
Result<std::string> decode_file_text(std::string_view base64, std::string_view what) {
  auto bytes = decode_base64(base64, what);
  if (!bytes) return bytes.error();
  std::string text(bytes->begin(), bytes->end());
  if (!is_valid_utf8(text)) {
    return ErrorValue(
        std::string("failed to decode the ").append(what).append(": it is not UTF-8 text"));
  }
  return text;
}

// Splits on '\n' and drops one '\r' before it; a trailing newline adds no empty line, so "a\nb\n"
// gives a and b, while "a\n\nb" gives a, an empty line and b.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

constexpr std::string_view kUntrusted = "untrusted comment: ";
constexpr std::string_view kTrusted = "trusted comment: ";

Result<PublicKey> read_public_key(std::string_view base64) {
  auto text = decode_file_text(base64, "public key");
  if (!text) return text.error();
  const auto lines = split_lines(*text);
  if (lines.size() < 2 || !lines[0].starts_with(kUntrusted)) {
    return ErrorValue("invalid public key: expected an untrusted comment line and a key line");
  }
  auto key = decode_base64(lines[1], "public key line");
  if (!key) return key.error();
  if (key->size() != 2 + kKeyIdSize + crypto_sign_PUBLICKEYBYTES || (*key)[0] != 'E' ||
      (*key)[1] != 'd') {
    return ErrorValue("invalid public key: unsupported algorithm or length");
  }
  PublicKey result;
  std::memcpy(result.key_id.data(), key->data() + 2, kKeyIdSize);
  std::memcpy(result.key.data(), key->data() + 2 + kKeyIdSize, result.key.size());
  return result;
}

// Four lines. The signature line decodes to 'E', then 'd' or 'D', an 8-byte key id and 64
// signature bytes; 'D' marks a signature over the package's digest.
Result<Signature> read_signature(std::string_view base64) {
  auto text = decode_file_text(base64, "signature");
  if (!text) return text.error();
  const auto lines = split_lines(*text);
  if (lines.size() < 4 || !lines[0].starts_with(kUntrusted) || !lines[2].starts_with(kTrusted)) {
    return ErrorValue(
        "invalid signature: expected an untrusted comment, a signature, a trusted comment and a "
        "global signature");
  }
  auto signature = decode_base64(lines[1], "signature line");
  if (!signature) return signature.error();
  if (signature->size() != 2 + kKeyIdSize + crypto_sign_BYTES || (*signature)[0] != 'E' ||
      ((*signature)[1] != 'd' && (*signature)[1] != 'D')) {
    return ErrorValue("invalid signature: unsupported algorithm or length");
  }
  auto global = decode_base64(lines[3], "global signature line");
  if (!global) return global.error();
  if (global->size() != crypto_sign_BYTES)
    return ErrorValue("invalid signature: bad global signature length");

  Signature result;
  result.prehashed = (*signature)[1] == 'D';
  std::memcpy(result.key_id.data(), signature->data() + 2, kKeyIdSize);
  std::memcpy(result.signature.data(), signature->data() + 2 + kKeyIdSize, crypto_sign_BYTES);
  // Kept byte for byte after the prefix, because the global signature covers exactly these bytes.
  result.trusted_comment = std::string(lines[2].substr(kTrusted.size()));
  std::memcpy(result.global_signature.data(), global->data(), crypto_sign_BYTES);
  return result;
}

Status verify_bytes(std::span<const std::uint8_t> package, const PublicKey& key,
                    const Signature& signature) {
  int verified = -1;
  if (signature.prehashed) {
    std::array<unsigned char, crypto_generichash_BYTES_MAX> digest{};
    // The unkeyed 64-byte digest of the whole package is what a prehashed signature signs.
    crypto_generichash(digest.data(), digest.size(), package.data(), package.size(), nullptr, 0);
    verified = crypto_sign_verify_detached(signature.signature.data(), digest.data(), digest.size(),
                                           key.key.data());
  } else {
    verified = crypto_sign_verify_detached(signature.signature.data(), package.data(),
                                           package.size(), key.key.data());
  }
  if (verified != 0)
    return ErrorValue("Signature verification failed: the package does not match its signature");

  // The global signature covers the 64 signature bytes followed by the trusted comment text.
  std::vector<unsigned char> global_message(signature.signature.begin(), signature.signature.end());
  global_message.insert(global_message.end(), signature.trusted_comment.begin(),
                        signature.trusted_comment.end());
  if (crypto_sign_verify_detached(signature.global_signature.data(), global_message.data(),
                                  global_message.size(), key.key.data()) != 0) {
    return ErrorValue(
        "Signature verification failed: the trusted comment does not match its global signature");
  }
  return {};
}

// The trusted comment is tab-separated fields; the first starting with "version:" wins, so
// "file:app.zip\tversion:1.2.0" gives 1.2.0. No such field gives nullopt.
std::optional<std::string_view> signed_version(std::string_view trusted_comment) {
  constexpr std::string_view kField = "version:";
  while (true) {
    const std::size_t tab = trusted_comment.find('\t');
    const std::string_view field = trusted_comment.substr(0, tab);
    if (field.starts_with(kField)) return field.substr(kField.size());
    if (tab == std::string_view::npos) return std::nullopt;
    trusted_comment.remove_prefix(tab + 1);
  }
}

// Strips every leading 'v': "vv1.0" gives "1.0".
std::string_view strip_v(std::string_view text) {
  while (text.starts_with('v')) text.remove_prefix(1);
  return text;
}

// "v1.2.0" matches "1.2.0" when both parse; if either fails to parse, the unstripped texts must be
// equal.
bool same_version(std::string_view signed_text, std::string_view announced) {
  const auto a = parse_version(strip_v(signed_text));
  const auto b = parse_version(strip_v(announced));
  if (a && b) return *a == *b;
  return signed_text == announced;
}

}  // namespace

Status verify_minisign(std::span<const std::uint8_t> package, const SignatureCheck& check) {
  if (sodium_init() < 0) return ErrorValue("failed to initialise libsodium");
  auto key = read_public_key(check.pubkey);
  if (!key) return key.error();
  auto signature = read_signature(check.signature);
  if (!signature) return signature.error();
  // Compared before any cryptography, so a wrong key gets its own message.
  if (signature->key_id != key->key_id) {
    return ErrorValue("The signature was created with a different key than the one provided");
  }
  if (Status status = verify_bytes(package, *key, *signature); !status) return status;

  // Without a version field the package passes unless require_signed_version is set.
  if (const auto version = signed_version(signature->trusted_comment)) {
    if (!same_version(*version, check.announced_version)) {
      return ErrorValue(
          std::string("The update was signed for version ")
              .append(*version)
              .append(" but the update endpoint announced version ")
              .append(check.announced_version)
              .append(". The endpoint response may have been tampered with to force installing a "
                      "different release."));
    }
  } else if (check.require_signed_version) {
    return ErrorValue(
        "The update signature does not specify the version it was signed for, which "
        "`requireSignedVersion` "
        "requires. Re-sign and re-publish this release, or disable `requireSignedVersion`.");
  }
  return {};
}

// Checks only that the key text parses; no signature is involved.
Status check_public_key(std::string_view pubkey) {
  if (sodium_init() < 0) return ErrorValue("failed to initialise libsodium");
  auto key = read_public_key(pubkey);
  if (!key) return key.error();
  return {};
}

Status verify_package_signature(const AvailableUpdate& update,
                                std::span<const std::uint8_t> package) {
  // The key comes from the update's config, the signature and announced version from the update
  // itself.
  return verify_minisign(package,
                         SignatureCheck{update.config.pubkey, update.signature, update.version,
                                        update.config.require_signed_version});
}

}  // namespace velmor
