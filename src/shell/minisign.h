// minisign signatures, checked with libsodium: the public key, the signature
// file and its verification (legacy Ed25519 over the data, or Ed25519 over
// the data's BLAKE2b-512 hash, plus the signature over the trusted comment).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace vcc::shell::minisign {

using KeyId = std::array<std::uint8_t, 8>;

struct PublicKey {
  KeyId keyId{};
  std::array<std::uint8_t, 32> key{};
};

struct Signature {
  bool prehashed = false;  // "ED": the signature covers BLAKE2b-512(data)
  KeyId keyId{};
  std::array<std::uint8_t, 64> signature{};
  std::string trustedComment;
  std::array<std::uint8_t, 64> globalSignature{};  // over signature || trusted comment
};

// A value or the reason it could not be had.
template <typename T>
using Parsed = std::variant<T, std::string>;

// Accepts the key line itself ("RW…"), the text of a public-key file, or the
// Base64 encoding of that file (the form build settings carry).
Parsed<PublicKey> parsePublicKey(std::string_view text);

// Accepts the text of a .minisig file or its Base64 encoding.
Parsed<Signature> parseSignature(std::string_view text);

// nullopt when `data` carries a valid signature by `key` and the trusted
// comment's signature holds too; otherwise why not.
std::optional<std::string> verify(const PublicKey& key, const Signature& signature, std::string_view data);

// Key id as minisign prints it (16 upper-case hex digits).
std::string keyIdText(const KeyId& id);

}  // namespace vcc::shell::minisign
