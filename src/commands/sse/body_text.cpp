/*
 * Turns a complete response body into UTF-8 text. One function takes the charset name out of the
 * Content-Type value, and the other uses it to choose between iconv and the lossy UTF-8 decoder.
 * Neither reports an error: damaged input shows up as replacement characters in the text.
 */
#include "commands/sse/body_text.h"

#include <iconv.h>

#include <cerrno>
#include <strings.h>

#include "commands/sse/utf8_stream_decoder.h"

namespace vcc::commands::sse {

namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// Owns an iconv descriptor. Copying is disabled because two owners would close it twice, and
// valid() must be true before convert is called.
class Converter {
 public:
  explicit Converter(const std::string& charset) : cd_(iconv_open("UTF-8", charset.c_str())) {}
  ~Converter() {
    if (valid()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // iconv_open reports failure with the value -1, not with null.
  bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  std::string convert(std::string_view bytes) {
    std::string out;
    char buffer[4096];
    auto* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    while (inLeft > 0) {
      char* dst = buffer;
      std::size_t dstLeft = sizeof buffer;
      const std::size_t rc = iconv(cd_, &in, &inLeft, &dst, &dstLeft);
      out.append(buffer, static_cast<std::size_t>(dst - buffer));
      // iconv has moved `in` and `inLeft` past what it converted. E2BIG only means the 4096-byte
      // buffer was full, and its content has just been appended, so the next round carries on with
      // an empty one.
      if (rc != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
      out.append(kReplacement);
      if (errno == EINVAL) break;  // cut off inside a character
      ++in;                        // EILSEQ: skip the offending byte
      --inLeft;
      // Returns the descriptor to its initial state, so that the damaged part does not affect what
      // follows.
      iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    }
    return out;
  }

 private:
  iconv_t cd_;
};
}  // namespace

std::string charsetOfContentType(std::string_view contentType) {
  auto semicolon = contentType.find(';');
  // Each round cuts off everything up to a semicolon and looks at one parameter; the first charset
  // wins. For `text/html; charset="utf-8"` the parameter is ` charset="utf-8"`, and trimming and
  // unquoting leave `utf-8`.
  while (semicolon != std::string_view::npos) {
    contentType.remove_prefix(semicolon + 1);
    semicolon = contentType.find(';');
    const auto param = contentType.substr(0, semicolon);
    const auto equals = param.find('=');
    if (equals == std::string_view::npos || !equalsIgnoringCase(trim(param.substr(0, equals)), "charset"))
      continue;
    auto value = trim(param.substr(equals + 1));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    return std::string(value);
  }
  return {};
}

std::string decodeBodyText(std::string_view bytes, std::string_view charset) {
  if (!charset.empty() && !equalsIgnoringCase(charset, "utf-8") && !equalsIgnoringCase(charset, "utf8")) {
    Converter converter{std::string(charset)};
    if (converter.valid()) return converter.convert(bytes);
  }
  // Also reached when iconv does not know the charset.
  return decodeUtf8Lossy(bytes);
}

}  // namespace vcc::commands::sse
