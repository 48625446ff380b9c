/*
 * Decodes UTF-8 as a small state machine: needed_ is 0 between characters, and otherwise a lead
 * byte and its continuation bytes gather in pending_ until the character is complete or broken.
 * All of this state survives the call, which lets a character span chunks.
 */
#include "commands/sse/utf8_stream_decoder.h"

#include <cstring>

namespace vcc::commands::sse {

void Utf8StreamDecoder::decode(std::string_view bytes, std::string& out) {
  out.reserve(out.size() + bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    if (needed_ == 0) {
      std::size_t run = i;
      // Eight bytes at a time through runs of ASCII, the usual content.
      for (std::uint64_t word; run + 8 <= bytes.size(); run += 8) {
        std::memcpy(&word, bytes.data() + run, 8);
        // The mask tests the top bit of each of the eight bytes; on a hit the byte loop below
        // finds the exact spot.
        if (word & 0x8080808080808080u) break;
      }
      while (run < bytes.size() && static_cast<std::uint8_t>(bytes[run]) < 0x80) ++run;
      out.append(bytes.substr(i, run - i));
      i = run;
      if (i == bytes.size()) break;

      const auto b = static_cast<std::uint8_t>(bytes[i++]);
      if (b >= 0xC2 && b <= 0xDF) {
        needed_ = 1;
      } else if (b >= 0xE0 && b <= 0xEF) {
        if (b == 0xE0) lower_ = 0xA0;  // no overlong forms
        if (b == 0xED) upper_ = 0x9F;  // no surrogates
        needed_ = 2;
      } else if (b >= 0xF0 && b <= 0xF4) {
        if (b == 0xF0) lower_ = 0x90;
        if (b == 0xF4) upper_ = 0x8F;  // nothing above U+10FFFF
        needed_ = 3;
      } else {
        out.append(kReplacement);
        continue;
      }
      pending_[0] = static_cast<char>(b);
      continue;
    }

    const auto b = static_cast<std::uint8_t>(bytes[i]);
    // E2 82 41 gives one U+FFFD for E2 82; 41 is not consumed here and is then read as the letter
    // A.
    if (b < lower_ || b > upper_) {
      // The sequence so far is one invalid subpart; `b` starts afresh.
      needed_ = seen_ = 0;
      lower_ = 0x80;
      upper_ = 0xBF;
      out.append(kReplacement);
      continue;
    }
    ++i;
    // The narrowed range holds for the second byte only.
    lower_ = 0x80;
    upper_ = 0xBF;
    pending_[++seen_] = static_cast<char>(b);
    if (seen_ == needed_) {
      out.append(pending_, static_cast<std::size_t>(needed_ + 1));
      needed_ = seen_ = 0;
    }
  }
}

std::string decodeUtf8Lossy(std::string_view bytes) {
  Utf8StreamDecoder decoder;
  std::string text;
  decoder.decode(bytes, text);
  if (decoder.hasPartialCharacter()) text.append(kReplacement);
  return text;
}

}  // namespace vcc::commands::sse
