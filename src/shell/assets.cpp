/*
 * Turns a web view request into bytes and a content type from the compiled-in table. The request's
 * path is first brought to the table's absolute form, then found by binary search and unpacked in
 * one call; the type depends on the path alone. No state is kept, and a miss or damaged data comes
 * back as null or nullopt for the caller to answer.
 */
#include "shell/assets.h"

#include <algorithm>
#include <array>
#include <utility>

#include <brotli/decode.h>

namespace vcc::shell {

std::string assetPathForRequest(std::string_view path, std::string_view entry) {
  // "/a.js?v=2#top" becomes "/a.js"; without either mark the whole path stays.
  path = path.substr(0, path.find_first_of("?#"));
  if (path.empty() || path == "/") return "/" + std::string(entry);
  if (path.front() != '/') return "/" + std::string(path);
  return std::string(path);
}

const Asset* findAsset(std::span<const Asset> assets, std::string_view path) {
  auto it = std::lower_bound(assets.begin(), assets.end(), path,
                             [](const Asset& a, std::string_view p) { return a.path < p; });
  // The search stops at the first entry not less than `path`, which may be another file, so
  // equality is still checked.
  return it != assets.end() && it->path == path ? &*it : nullptr;
}

std::optional<std::string> decompressAsset(const Asset& asset) {
  std::string out(asset.originalSize, '\0');
  std::size_t outSize = out.size();
  // One spare byte tells a longer stream apart from an exact fit.
  out.push_back('\0');
  // Goes in as the room available and comes out as the bytes written. With originalSize 5 the room
  // is 6: a 6-byte stream decodes but fails the comparison, and a longer one does not fit.
  std::size_t capacity = out.size();
  auto result = BrotliDecoderDecompress(asset.size, asset.data, &capacity,
                                        reinterpret_cast<std::uint8_t*>(out.data()));
  if (result != BROTLI_DECODER_RESULT_SUCCESS || capacity != outSize) return std::nullopt;
  out.resize(outSize);
  return out;
}

std::string_view contentTypeFor(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 18> kTypes{{
      {".html", "text/html"},
      {".js", "text/javascript"},
      {".mjs", "text/javascript"},
      {".css", "text/css"},
      {".json", "application/json"},
      {".map", "application/json"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".webp", "image/webp"},
      {".svg", "image/svg+xml"},
      {".ico", "image/x-icon"},
      {".woff", "font/woff"},
      {".woff2", "font/woff2"},
      {".ttf", "font/ttf"},
      {".wasm", "application/wasm"},
      {".txt", "text/plain"},
  }};
  auto slash = path.rfind('/');
  auto dot = path.rfind('.');
  // A dot before the last slash belongs to a folder, as in "/v1.2/readme", and is no extension.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
    return "application/octet-stream";
  }
  std::string ext(path.substr(dot));
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const auto& [suffix, type] : kTypes) {
    if (suffix == ext) return type;
  }
  return "application/octet-stream";
}

}  // namespace vcc::shell
