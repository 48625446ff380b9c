// Turns the front end's build output into C++ source: a table from absolute
// path to Brotli-compressed bytes (see src/shell/assets.h).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vcc::tools {

struct AssetFile {
  std::string path;  // absolute URL path, e.g. "/assets/index.js"
  std::string bytes;
};

// Every regular file under `root`, sorted by path. Throws on I/O errors.
std::vector<AssetFile> collectAssets(const std::filesystem::path& root);

std::string brotliCompress(std::string_view bytes);

// The source defining vcc::shell::compiledAssets() over `files` (sorted).
std::string renderAssetTable(const std::vector<AssetFile>& files);

}  // namespace vcc::tools
