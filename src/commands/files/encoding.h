// Pure helpers of the file pickers: text validation, Base64, image types.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vcc::commands::files {

// Offset of the first byte that is not part of well-formed UTF-8, if any.
std::optional<std::size_t> firstInvalidUtf8(std::string_view bytes);

// Standard Base64 (RFC 4648 alphabet, "=" padding, no line breaks).
std::string base64Encode(std::string_view bytes);

// MIME type named by the path's suffix, compared without regard to case;
// "image/png" when the suffix is not one of the known image types.
std::string_view imageMimeType(std::string_view path);

}  // namespace vcc::commands::files
