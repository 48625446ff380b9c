/*
 * Checks and converts the raw bytes of files for the picker and save commands. The UTF-8 check
 * walks the text one character at a time and reports where it stops being valid, the Base64
 * encoder turns image bytes into text, and the type lookup supplies the label for that data. The
 * functions keep no state between calls.
 */
#include "commands/files/encoding.h"

#include <cstdint>

#include "shell/assets.h"

namespace vcc::commands::files {

std::optional<std::size_t> firstInvalidUtf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto b = static_cast<std::uint8_t>(bytes[i]);
    if (b < 0x80) {
      ++i;
      continue;
    }
    int length = 0;
    // Bounds for the second byte. They are narrowed below to refuse overlong forms (E0, F0),
    // surrogates (ED) and values above U+10FFFF (F4).
    std::uint8_t lower = 0x80, upper = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
      length = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
      length = 3;
      if (b == 0xE0) lower = 0xA0;
      if (b == 0xED) upper = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      length = 4;
      if (b == 0xF0) lower = 0x90;
      if (b == 0xF4) upper = 0x8F;
    } else {
      return i;
    }
    // A character cut off by the end is reported at its first byte: `a` followed by a lone C3
    // gives offset 1.
    if (i + length > bytes.size()) return i;
    for (int k = 1; k < length; ++k) {
      const auto c = static_cast<std::uint8_t>(bytes[i + k]);
      if (c < lower || c > upper) return i;
      lower = 0x80;
      upper = 0xBF;
    }
    i += length;
  }
  return std::nullopt;
}

std::string base64Encode(std::string_view bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Four characters for each started group of three bytes: 4 bytes give 6 / 3 * 4 = 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t n = static_cast<std::uint8_t>(bytes[i]) << 16 |
                            static_cast<std::uint8_t>(bytes[i + 1]) << 8 |
                            static_cast<std::uint8_t>(bytes[i + 2]);
    out += kAlphabet[n >> 18];
    out += kAlphabet[(n >> 12) & 63];
    out += kAlphabet[(n >> 6) & 63];
    out += kAlphabet[n & 63];
  }
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    // The missing bytes count as zero and `=` marks them: `Ma` becomes `TWE=`, `M` becomes `TQ==`.
    std::uint32_t n = static_cast<std::uint8_t>(bytes[i]) << 16;
    if (rest == 2) n |= static_cast<std::uint8_t>(bytes[i + 1]) << 8;
    out += kAlphabet[n >> 18];
    out += kAlphabet[(n >> 12) & 63];
    out += rest == 2 ? kAlphabet[(n >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::string_view imageMimeType(std::string_view path) {
  // The shell's table already maps suffixes, case-blind; pickers know fewer types.
  const std::string_view type = shell::contentTypeFor(path);
  return type == "image/jpeg" || type == "image/webp" || type == "image/gif" ? type : "image/png";
}

}  // namespace vcc::commands::files
