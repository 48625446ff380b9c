#include "asset_table.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include <brotli/encode.h>

namespace vcc::tools {

namespace fs = std::filesystem;

std::vector<AssetFile> collectAssets(const fs::path& root) {
  if (!fs::is_directory(root)) throw std::runtime_error(root.string() + " is not a folder");
  std::vector<AssetFile> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + entry.path().string());
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    files.push_back({"/" + fs::relative(entry.path(), root).generic_string(), std::move(bytes)});
  }
  std::sort(files.begin(), files.end(), [](const AssetFile& a, const AssetFile& b) { return a.path < b.path; });
  return files;
}

std::string brotliCompress(std::string_view bytes) {
  std::string out(BrotliEncoderMaxCompressedSize(bytes.size()), '\0');
  std::size_t size = out.size();
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, bytes.size(),
                             reinterpret_cast<const std::uint8_t*>(bytes.data()), &size,
                             reinterpret_cast<std::uint8_t*>(out.data()))) {
    throw std::runtime_error("Brotli compression failed");
  }
  out.resize(size);
  return out;
}

namespace {

// Paths come from file names: escape everything that is not plain.
std::string cppString(std::string_view text) {
  std::ostringstream out;
  out << '"';
  for (unsigned char c : text) {
    if (c == '"' || c == '\\' || c < 0x20 || c >= 0x7f) {
      out << '\\' << std::oct << ((c >> 6) & 7) << ((c >> 3) & 7) << (c & 7) << std::dec;
    } else {
      out << c;
    }
  }
  out << '"';
  return out.str();
}

}  // namespace

std::string renderAssetTable(const std::vector<AssetFile>& files) {
  std::ostringstream out;
  out << "// Generated from the front end's build output. Do not edit.\n"
         "#include \"shell/compiled_assets.h\"\n\nnamespace {\n";
  std::vector<std::size_t> sizes;
  for (std::size_t i = 0; i < files.size(); ++i) {
    std::string compressed = brotliCompress(files[i].bytes);
    sizes.push_back(compressed.size());
    out << "constexpr std::uint8_t kAsset" << i << "[] = {";
    for (std::size_t j = 0; j < compressed.size(); ++j) {
      if (j % 24 == 0) out << "\n";
      out << static_cast<unsigned>(static_cast<std::uint8_t>(compressed[j])) << ',';
    }
    out << "\n};\n";
  }
  out << "constexpr vcc::shell::Asset kAssets[] = {\n";
  for (std::size_t i = 0; i < files.size(); ++i) {
    out << "    {" << cppString(files[i].path) << ", kAsset" << i << ", " << sizes[i] << ", "
        << files[i].bytes.size() << "},\n";
  }
  out << "};\n}  // namespace\n\n"
         "std::span<const vcc::shell::Asset> vcc::shell::compiledAssets() { return kAssets; }\n";
  return out.str();
}

}  // namespace vcc::tools
