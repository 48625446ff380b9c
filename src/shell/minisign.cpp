/*
 * Turns minisign key and signature text into fixed-size structs and checks data against them. The
 * parsers unwrap their input down to Base64 lines and test each decoded length before copying
 * bytes out. verify takes both structs and needs three things to hold: equal key ids, a signature
 * over the data or its hash, and a second signature that ties in the trusted comment. Failures
 * come back as text, so nullopt from verify means success.
 */
#include "shell/minisign.h"

#include <sodium.h>

#include <cstdio>
#include <vector>

namespace vcc::shell::minisign {

namespace {

constexpr std::string_view kUntrusted = "untrusted comment:";
// The closing space belongs to the prefix: parseSignature cuts all 17 characters, and what remains
// must be byte for byte the comment that was signed.
constexpr std::string_view kTrusted = "trusted comment: ";
// Far above any real key or signature file; keeps a hostile manifest from
// costing more than a glance.
constexpr std::size_t kMaxText = 16 * 1024;

// Strict decoding: no characters are skipped and the whole text must be consumed, so a stray space
// or newline gives nullopt. Callers trim first. Empty text decodes to zero bytes, which the
// callers' length or prefix tests then refuse.
std::optional<std::vector<std::uint8_t>> base64(std::string_view text) {
  // An upper bound, cut to the real length below: 56 characters reserve 45 bytes and yield 42.
  std::vector<std::uint8_t> out(text.size() / 4 * 3 + 3);
  std::size_t length = 0;
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0) {
    return std::nullopt;
  }
  out.resize(length);
  return out;
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
  return s;
}

// The rows are views into `text`, which must outlive them. Blank lines in the middle keep their
// place, so callers can index rows by position, while a final newline adds no extra row.
std::vector<std::string_view> lines(std::string_view text) {
  std::vector<std::string_view> out;
  while (!text.empty()) {
    auto end = text.find('\n');
    // On the last line `end` is npos, and substr then takes all that is left.
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    out.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return out;
}

// Files arrive either as text (they start with the untrusted comment) or
// Base64-encoded whole, as manifests and build settings carry them.
std::optional<std::string> asFileText(std::string_view text) {
  text = trimmed(text);
  if (text.starts_with(kUntrusted)) return std::string(text);
  auto decoded = base64(text);
  if (!decoded) return std::nullopt;
  std::string inner(decoded->begin(), decoded->end());
  if (!trimmed(inner).starts_with(kUntrusted)) return std::nullopt;
  return inner;
}

bool ensureSodium() {
  // Runs once and keeps its result, failure included. sodium_init returns 1 when the library was
  // already initialised, hence >= 0.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

}  // namespace

std::string keyIdText(const KeyId& id) {
  // minisign prints the id as a little-endian 64-bit number.
  std::string text;
  char digits[3];
  // Walks from the last byte to the first: the bytes 01 02 … 08 print as "0807060504030201".
  for (auto it = id.rbegin(); it != id.rend(); ++it) {
    std::snprintf(digits, sizeof digits, "%02X", *it);
    text += digits;
  }
  return text;
}

Parsed<PublicKey> parsePublicKey(std::string_view text) {
  if (text.size() > kMaxText) return std::string("public key: too long");
  std::string_view line = trimmed(text);
  // Declared outside the branch because `line` may end up pointing into this string.
  std::optional<std::string> file;
  // A key line holds 42 bytes, which is 42 / 3 * 4 = 56 Base64 characters without padding. Any
  // other length is taken for a key file.
  if (line.size() != 56) {
    file = asFileText(text);
    if (!file) return std::string("public key: neither a minisign key line nor a key file");
    auto rows = lines(*file);
    if (rows.size() < 2) return std::string("public key: the key file has no key line");
    line = trimmed(rows[1]);
  }
  auto bytes = base64(line);
  if (!bytes || bytes->size() != 42) return std::string("public key: the key line is not a minisign key");
  if ((*bytes)[0] != 'E' || (*bytes)[1] != 'd') return std::string("public key: not an Ed25519 key");
  PublicKey key;
  // Layout: 2 algorithm bytes, 8 of key id, 32 of key, 42 in all.
  std::copy(bytes->begin() + 2, bytes->begin() + 10, key.keyId.begin());
  std::copy(bytes->begin() + 10, bytes->end(), key.key.begin());
  return key;
}

Parsed<Signature> parseSignature(std::string_view text) {
  if (text.size() > kMaxText) return std::string("signature: too long");
  auto file = asFileText(text);
  if (!file) return std::string("signature: not a minisign signature");
  auto rows = lines(*file);
  if (rows.size() < 4) return std::string("signature: truncated (a minisign signature has four lines)");
  auto sig = base64(trimmed(rows[1]));
  // 2 algorithm bytes, 8 of key id and 64 of signature make 74.
  if (!sig || sig->size() != 74) return std::string("signature: the signature line is malformed");
  Signature out;
  if ((*sig)[0] != 'E') return std::string("signature: unknown signature algorithm");
  if ((*sig)[1] == 'd') {
    out.prehashed = false;
  } else if ((*sig)[1] == 'D') {
    out.prehashed = true;
  } else {
    return std::string("signature: unknown signature algorithm");
  }
  std::copy(sig->begin() + 2, sig->begin() + 10, out.keyId.begin());
  std::copy(sig->begin() + 10, sig->end(), out.signature.begin());
  // This row is not trimmed, unlike its neighbours: spaces at the end of the comment are covered
  // by the global signature, and dropping them would make verify fail.
  if (!rows[2].starts_with(kTrusted)) return std::string("signature: the trusted comment is missing");
  out.trustedComment = std::string(rows[2].substr(kTrusted.size()));
  auto global = base64(trimmed(rows[3]));
  if (!global || global->size() != 64) return std::string("signature: the trusted comment's signature is malformed");
  std::copy(global->begin(), global->end(), out.globalSignature.begin());
  return out;
}

std::optional<std::string> verify(const PublicKey& key, const Signature& signature, std::string_view data) {
  if (!ensureSodium()) return std::string("the signature library could not start");
  // Matching ids prove nothing by themselves; this test lets a wrong key be reported with both ids
  // instead of as a plain mismatch.
  if (key.keyId != signature.keyId) {
    return "signed by key " + keyIdText(signature.keyId) + ", not by the trusted key " + keyIdText(key.keyId);
  }
  const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
  int valid;
  if (signature.prehashed) {
    // The full 64-byte output with no key, since that is the hash a prehashed signature covers.
    std::array<unsigned char, crypto_generichash_BYTES_MAX> hash{};
    crypto_generichash(hash.data(), hash.size(), bytes, data.size(), nullptr, 0);
    valid = crypto_sign_verify_detached(signature.signature.data(), hash.data(), hash.size(), key.key.data());
  } else {
    valid = crypto_sign_verify_detached(signature.signature.data(), bytes, data.size(), key.key.data());
  }
  // crypto_sign_verify_detached returns 0 on a match.
  if (valid != 0) return std::string("the signature does not match the file");
  // Rebuilds the second signed message: the 64 signature bytes, then the comment. A 10-byte
  // comment gives 74 bytes. Including the signature keeps a comment from being moved to another
  // file's signature.
  std::string global(signature.signature.begin(), signature.signature.end());
  global += signature.trustedComment;
  if (crypto_sign_verify_detached(signature.globalSignature.data(), reinterpret_cast<const unsigned char*>(global.data()),
                                  global.size(), key.key.data()) != 0) {
    return std::string("the trusted comment's signature does not match");
  }
  return std::nullopt;
}

}  // namespace vcc::shell::minisign
