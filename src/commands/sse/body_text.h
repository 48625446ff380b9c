// Text of a whole (short) response body, decoded with its declared charset.
#pragma once

#include <string>
#include <string_view>

namespace vcc::commands::sse {

// The charset parameter of a Content-Type header value, unquoted; empty when
// there is none.
std::string charsetOfContentType(std::string_view contentType);

// Converts `bytes` from `charset` to UTF-8. An empty or unknown charset means
// UTF-8; bytes invalid in the charset become U+FFFD.
std::string decodeBodyText(std::string_view bytes, std::string_view charset);

}  // namespace vcc::commands::sse
