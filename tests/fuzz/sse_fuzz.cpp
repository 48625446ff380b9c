// Feeds arbitrary bytes, cut into arbitrary chunks, through the stream
// parser. Besides not crashing, the relayed lines must not depend on where
// the network cut the stream, and must be valid UTF-8 without line ends.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "commands/sse/sse_lines.h"
#include "commands/sse/utf8_stream_decoder.h"

using vcc::commands::sse::SseStreamParser;

namespace {

std::vector<std::string> parse(const std::vector<std::string_view>& chunks) {
  SseStreamParser parser;
  std::vector<std::string> lines;
  for (auto chunk : chunks) parser.feed(chunk, [&](std::string_view d) { lines.emplace_back(d); });
  return lines;
}

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte seeds the chunk sizes; the rest is the body.
  unsigned seed = data[0];
  const std::string_view body(reinterpret_cast<const char*>(data + 1), size - 1);

  std::vector<std::string_view> chunks;
  for (std::size_t at = 0; at < body.size();) {
    seed = seed * 1103515245u + 12345u;
    const std::size_t length = std::min<std::size_t>(1 + (seed >> 16) % 7, body.size() - at);
    chunks.push_back(body.substr(at, length));
    at += length;
  }

  const auto whole = parse({body});
  check(parse(chunks) == whole);
  for (const auto& line : whole) {
    check(!line.empty());
    check(line.find('\n') == std::string::npos);
    check(line.back() != '\r');
    check(vcc::commands::sse::decodeUtf8Lossy(line) == line);
  }
  return 0;
}
