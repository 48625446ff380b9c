/*
 * Checks the text layers below the relay: splitting a byte stream into data lines, decoding UTF-8
 * across chunk borders, and converting error bodies by their charset. The tables state the
 * expected result for whole input, and the split tests feed the same kind of bytes in pieces to
 * show that chunk borders do not change it. Parser and decoder keep unfinished input between
 * calls, so a test uses one instance per stream.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/sse/body_text.h"
#include "commands/sse/sse_lines.h"
#include "commands/sse/utf8_stream_decoder.h"

namespace vcc::commands::sse {
namespace {

// U+FFFD, the replacement character, in UTF-8.
const std::string kFFFD = "\xEF\xBF\xBD";

// One parser takes all the chunks, so a line begun in one can end in the next. Nothing signals the
// end of input, and an unfinished last line is therefore left out.
std::vector<std::string> dataLinesOf(const std::vector<std::string>& chunks) {
  SseStreamParser parser;
  std::vector<std::string> lines;
  for (const auto& chunk : chunks) {
    parser.feed(chunk, [&](std::string_view d) { lines.emplace_back(d); });
  }
  return lines;
}

struct LineCase {
  const char* name;
  std::string body;
  std::vector<std::string> expected;
};

// GoogleTest finds this by argument lookup and prints the case name instead of the raw fields when
// a case fails.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class LineRules : public testing::TestWithParam<LineCase> {};

TEST_P(LineRules, RelaysExactlyTheDataLines) {
  EXPECT_EQ(dataLinesOf({GetParam().body}), GetParam().expected);
}

// A line counts only if it starts with exactly "data: ", space included, and has something left
// after its trailing carriage returns are removed. So "data:x" and "data: \r" give nothing, while
// a second space is a value. The InvalidByteReplaced literal is written in two parts because the
// hex escape would otherwise take in the "b" as a further digit.
INSTANTIATE_TEST_SUITE_P(
    Sse, LineRules,
    testing::Values(
        LineCase{"JsonLineThenBlank", "data: {\"type\":\"chunk\",\"text\":\"e4\"}\n\n", {"{\"type\":\"chunk\",\"text\":\"e4\"}"}},
        LineCase{"CrLf", "data: a\r\ndata: b\r\n", {"a", "b"}},
        LineCase{"SeveralTrailingCarriageReturns", "data: a\r\r\r\n", {"a"}},
        LineCase{"InnerCarriageReturnKept", "data: a\rb\n", {"a\rb"}},
        LineCase{"NoSpaceAfterColon", "data:x\n", {}},
        LineCase{"PrefixWithNothingAfter", "data: \n", {}},
        LineCase{"PrefixThenCarriageReturnOnly", "data: \r\n", {}},
        LineCase{"SpaceIsAValue", "data:  \n", {" "}},
        LineCase{"EventField", "event: message\n", {}},
        LineCase{"IdAndRetry", "id: 4\nretry: 10\n", {}},
        LineCase{"Comment", ": keep-alive\n", {}},
        LineCase{"CapitalisedField", "Data: x\n", {}},
        LineCase{"LeadingSpace", " data: x\n", {}},
        LineCase{"TwoDataLinesOfOneEvent", "data: one\ndata: two\n\n", {"one", "two"}},
        LineCase{"BlankLinesMeanNothing", "\n\n\ndata: x\n\n\n", {"x"}},
        LineCase{"LastLineWithoutFeedDropped", "data: a\ndata: b", {"a"}},
        LineCase{"ColonsInValue", "data: data: x\n", {"data: x"}},
        LineCase{"InvalidByteReplaced", "data: a\xFF" "b\n", {"a" + kFFFD + "b"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The body is 24 bytes long, and the two cuts produce all divisions into three chunks, empty ones
// included. A cut at 19 separates the two bytes of the accented character.
TEST(SseStreamParser, LineSplitAtEveryBoundaryArrivesOnceWhenItsFeedArrives) {
  const std::string body = "data: {\"text\":\"caf\xC3\xA9\"}\r\n";
  for (std::size_t cut = 0; cut <= body.size(); ++cut) {
    for (std::size_t cut2 = cut; cut2 <= body.size(); ++cut2) {
      SseStreamParser parser;
      std::vector<std::string> lines;
      auto collect = [&](std::string_view d) { lines.emplace_back(d); };
      parser.feed(body.substr(0, cut), collect);
      parser.feed(body.substr(cut, cut2 - cut), collect);
      // The line feed is the last byte, so it is still to come unless cut2 equals the body size.
      // In that case the third chunk is empty and must not deliver the line again.
      if (cut2 < body.size()) {
        EXPECT_TRUE(lines.empty()) << cut << "," << cut2;
      }
      parser.feed(body.substr(cut2), collect);
      EXPECT_EQ(lines, std::vector<std::string>{"{\"text\":\"caf\xC3\xA9\"}"}) << cut << "," << cut2;
    }
  }
}

TEST(SseStreamParser, ByteByByteEqualsWhole) {
  const std::string body = "data: \xE2\x82\xAC 1\n: c\ndata: \xF0\x9F\x98\x80\r\ndata: x\xC3\n";
  std::vector<std::string> chunks;
  for (char c : body) chunks.emplace_back(1, c);
  EXPECT_EQ(dataLinesOf(chunks), dataLinesOf({body}));
  // Pins the actual lines too, as the comparison above would also pass if both ways were wrong
  // alike. The lone C3 before the line feed becomes one replacement character and does not swallow
  // the feed.
  EXPECT_EQ(dataLinesOf({body}),
            (std::vector<std::string>{"\xE2\x82\xAC 1", "\xF0\x9F\x98\x80", "x" + kFFFD}));
}

struct Utf8Case {
  const char* name;
  std::string bytes;
  std::string expected;
};

void PrintTo(const Utf8Case& c, std::ostream* os) { *os << c.name; }

class Utf8Decoding : public testing::TestWithParam<Utf8Case> {};

// The one-shot and streaming decoders have to agree for every cut, including cuts at both ends,
// where one chunk is empty.
TEST_P(Utf8Decoding, MatchesWholeStringDecodingAtEverySplit) {
  const auto& c = GetParam();
  EXPECT_EQ(decodeUtf8Lossy(c.bytes), c.expected);
  for (std::size_t cut = 0; cut <= c.bytes.size(); ++cut) {
    Utf8StreamDecoder decoder;
    std::string out;
    decoder.decode(std::string_view(c.bytes).substr(0, cut), out);
    decoder.decode(std::string_view(c.bytes).substr(cut), out);
    // The stream decoder cannot know that input has ended, so the caller adds the replacement for
    // a character left incomplete.
    if (decoder.hasPartialCharacter()) out += kFFFD;
    EXPECT_EQ(out, c.expected) << "split at " << cut;
  }
}

// A truncated but so far valid sequence gives one replacement: E2 82 before "a" yields a single
// one. Bytes that cannot begin or continue a character are replaced singly, so the surrogate ED A0
// 80 yields three.
INSTANTIATE_TEST_SUITE_P(
    Sse, Utf8Decoding,
    testing::Values(
        Utf8Case{"Ascii", "plain", "plain"},
        Utf8Case{"TwoByte", "\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
        Utf8Case{"FourByte", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        Utf8Case{"LoneContinuation", "a\x80" "b", "a" + kFFFD + "b"},
        Utf8Case{"TruncatedThenAscii", "\xE2\x82" "a", kFFFD + "a"},
        Utf8Case{"Overlong", "\xC0\xAF", kFFFD + kFFFD},
        Utf8Case{"OverlongThreeByte", "\xE0\x80\xAF", kFFFD + kFFFD + kFFFD},
        Utf8Case{"Surrogate", "\xED\xA0\x80", kFFFD + kFFFD + kFFFD},
        Utf8Case{"AboveMax", "\xF4\x90\x80\x80", kFFFD + kFFFD + kFFFD + kFFFD},
        Utf8Case{"InvalidLead", "\xFF\xFE", kFFFD + kFFFD},
        Utf8Case{"CutOffAtEnd", "ok\xF0\x9F\x98", "ok" + kFFFD}),
    [](const auto& info) { return std::string(info.param.name); });

// The lead byte C3 is neither output nor replaced until the next chunk decides whether it
// completes a character.
TEST(Utf8StreamDecoder, HoldsASplitCharacterUntilTheNextChunk) {
  Utf8StreamDecoder decoder;
  std::string out;
  decoder.decode("caf\xC3", out);
  EXPECT_EQ(out, "caf");
  EXPECT_TRUE(decoder.hasPartialCharacter());
  decoder.decode("\xA9", out);
  EXPECT_EQ(out, "caf\xC3\xA9");
  EXPECT_FALSE(decoder.hasPartialCharacter());
}

// The parameter name matches in either case but must match whole, so "notcharset" is no hit. The
// value keeps its case and loses quotes and surrounding spaces; without a charset the result is
// empty.
TEST(BodyText, CharsetOfContentType) {
  EXPECT_EQ(charsetOfContentType("text/plain; charset=ISO-8859-1"), "ISO-8859-1");
  EXPECT_EQ(charsetOfContentType("text/plain;CHARSET=\"windows-1252\" ; x=y"), "windows-1252");
  EXPECT_EQ(charsetOfContentType("text/plain; format=flowed; charset=utf-16le"), "utf-16le");
  EXPECT_EQ(charsetOfContentType("application/json"), "");
  EXPECT_EQ(charsetOfContentType(""), "");
  EXPECT_EQ(charsetOfContentType("text/plain; notcharset=x"), "");
}

TEST(BodyText, DecodesWithTheNamedCharset) {
  EXPECT_EQ(decodeBodyText("Caf\xE9 ferm\xE9", "ISO-8859-1"), "Caf\xC3\xA9 ferm\xC3\xA9");
  EXPECT_EQ(decodeBodyText("\x80 5", "windows-1252"), "\xE2\x82\xAC 5");
  // The explicit length keeps the zero bytes, at which a plain literal would be cut off.
  EXPECT_EQ(decodeBodyText(std::string("h\0i\0", 4), "UTF-16LE"), "hi");
  EXPECT_EQ(decodeBodyText("caf\xC3\xA9", ""), "caf\xC3\xA9");
  // An unknown charset name is treated like an absent one: the bytes are read as UTF-8.
  EXPECT_EQ(decodeBodyText("caf\xC3\xA9", "no-such-charset"), "caf\xC3\xA9");
  EXPECT_EQ(decodeBodyText("a\xFF", "utf-8"), "a" + kFFFD);
  // Bytes invalid in the charset are replaced, the rest still decoded.
  EXPECT_EQ(decodeBodyText("a\x80z", "ASCII"), "a" + kFFFD + "z");
  EXPECT_EQ(decodeBodyText("", "ISO-8859-1"), "");
}

}  // namespace
}  // namespace vcc::commands::sse
