/*
 * Turns a stream's raw bytes into calls of the data handler: SseStreamParser decodes each piece to
 * valid UTF-8, SseLineSplitter cuts it at line feeds, and dataOfLine drops lines without the
 * prefix. Both stages carry state between calls, so one parser serves one stream and needs its
 * pieces in arrival order.
 */
#include "commands/sse/sse_lines.h"

namespace vcc::commands::sse {

namespace {
constexpr std::string_view kDataPrefix = "data: ";

void handleLine(std::string_view line, const DataLineHandler& onData) {
  while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (auto data = dataOfLine(line)) onData(*data);
}
}  // namespace

std::optional<std::string_view> dataOfLine(std::string_view line) {
  if (line.size() <= kDataPrefix.size() || line.substr(0, kDataPrefix.size()) != kDataPrefix)
    return std::nullopt;
  return line.substr(kDataPrefix.size());
}

void SseLineSplitter::feed(std::string_view text, const DataLineHandler& onData) {
  auto newline = text.find('\n');
  if (newline == std::string_view::npos) {
    buffer_.append(text);
    return;
  }
  // The first line may have begun in an earlier piece.
  if (buffer_.empty()) {
    handleLine(text.substr(0, newline), onData);
  } else {
    buffer_.append(text.substr(0, newline));
    // The handler's view points into buffer_, which is cleared next, so it must copy any text it
    // keeps.
    handleLine(buffer_, onData);
    buffer_.clear();
  }
  text.remove_prefix(newline + 1);
  // Later lines lie wholly inside this piece: no copying.
  while ((newline = text.find('\n')) != std::string_view::npos) {
    handleLine(text.substr(0, newline), onData);
    text.remove_prefix(newline + 1);
  }
  buffer_.assign(text);
}

void SseStreamParser::feed(std::string_view bytes, const DataLineHandler& onData) {
  decoded_.clear();
  decoder_.decode(bytes, decoded_);
  lines_.feed(decoded_, onData);
}

}  // namespace vcc::commands::sse
