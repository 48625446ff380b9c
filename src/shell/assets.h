// The compiled-in front end: a table from absolute path to Brotli-compressed
// bytes, served to the web view from memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vcc::shell {

struct Asset {
  std::string_view path;  // absolute, e.g. "/assets/index-abc.js"
  const std::uint8_t* data;
  std::size_t size;          // compressed
  std::size_t originalSize;  // after decompression
};

// The path a request names, without query or fragment; "/" and "" name the
// entry page.
std::string assetPathForRequest(std::string_view path, std::string_view entry);

// `assets` must be sorted by path (the generator writes it so).
const Asset* findAsset(std::span<const Asset> assets, std::string_view path);

// nullopt when the bytes are not valid Brotli or do not match originalSize.
std::optional<std::string> decompressAsset(const Asset& asset);

// MIME type from the file extension; unknown extensions are served as bytes.
std::string_view contentTypeFor(std::string_view path);

}  // namespace vcc::shell
