// Splits relayed server-sent-event text into lines and picks the data lines.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "commands/sse/utf8_stream_decoder.h"

namespace vcc::commands::sse {

// The text after "data: " when `line` is a data line with at least one
// character after the prefix. Other fields, comments, "data:" without the
// space and blank lines carry nothing to relay.
std::optional<std::string_view> dataOfLine(std::string_view line);

using DataLineHandler = std::function<void(std::string_view data)>;

// Holds the unfinished last line between pieces of text. A line ends at a line
// feed; carriage returns at its end are removed. Text after the last line feed
// stays buffered and is never relayed on its own.
class SseLineSplitter {
 public:
  // Longer than any event the service sends; a line still unfinished past this
  // is not one of its streams, and holding it would only eat memory.
  static constexpr std::size_t kMaxLineLength = 16 * 1024 * 1024;

  void feed(std::string_view text, const DataLineHandler& onData);
  // Whether the unfinished last line has grown past kMaxLineLength.
  bool tooLong() const { return buffer_.size() > kMaxLineLength; }

 private:
  std::string buffer_;
};

// Bytes in, data lines out: one relay's whole parsing state.
class SseStreamParser {
 public:
  void feed(std::string_view bytes, const DataLineHandler& onData);
  bool lineTooLong() const { return lines_.tooLong(); }

 private:
  Utf8StreamDecoder decoder_;
  SseLineSplitter lines_;
  std::string decoded_;
};

}  // namespace vcc::commands::sse
