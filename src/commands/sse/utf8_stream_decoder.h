// Decodes a UTF-8 byte stream that arrives in arbitrary chunks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vcc::commands::sse {

// U+FFFD, what every undecodable byte sequence becomes.
inline constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// A character split between two chunks is held back and completed by the next
// chunk; invalid sequences become U+FFFD (one per maximal invalid subpart, as
// browsers do), so the output is always valid UTF-8.
class Utf8StreamDecoder {
 public:
  // Appends the decoded text of `bytes` to `out`.
  void decode(std::string_view bytes, std::string& out);

  // True while the bytes seen so far end inside a character.
  bool hasPartialCharacter() const { return needed_ != 0; }

 private:
  int needed_ = 0;  // continuation bytes still expected
  int seen_ = 0;    // continuation bytes already taken
  std::uint8_t lower_ = 0x80;
  std::uint8_t upper_ = 0xBF;
  char pending_[4] = {};  // the held bytes, re-emitted raw once complete
};

// Decodes a complete byte string; a character cut off at the end becomes U+FFFD.
std::string decodeUtf8Lossy(std::string_view bytes);

}  // namespace vcc::commands::sse
