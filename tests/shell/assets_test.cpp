#include <filesystem>
#include <fstream>
#include <regex>

#include <gtest/gtest.h>

#include "asset_table.h"
#include "shell/assets.h"

namespace fs = std::filesystem;
using vcc::shell::Asset;

namespace {

struct Compressed {
  std::string bytes;
  std::size_t originalSize;
  Asset asset(std::string_view path) const {
    return {path, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), originalSize};
  }
};

Compressed compress(std::string_view text) { return {vcc::tools::brotliCompress(text), text.size()}; }

}  // namespace

TEST(AssetBytes, RoundTripThroughBrotli) {
  for (std::string text : {std::string(), std::string("<!doctype html><div id=\"root\"></div>"),
                           std::string(200000, 'x') + "\xff\x00\x01 tail"}) {
    auto packed = compress(text);
    auto out = vcc::shell::decompressAsset(packed.asset("/a"));
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(*out, text);
  }
}

TEST(AssetBytes, DamagedOrMislabelledDataIsRefused) {
  auto packed = compress("some front-end text, long enough to matter");
  Compressed shorter{packed.bytes, packed.originalSize - 1};
  Compressed longer{packed.bytes, packed.originalSize + 1};
  Compressed truncated{packed.bytes.substr(0, packed.bytes.size() / 2), packed.originalSize};
  Compressed garbage{"not brotli at all", 17};
  for (const auto* c : {&shorter, &longer, &truncated, &garbage}) {
    EXPECT_FALSE(vcc::shell::decompressAsset(c->asset("/a")).has_value());
  }
}

TEST(AssetTable, FindsExactPathsOnly) {
  static const std::uint8_t byte = 0;
  const Asset table[] = {{"/assets/app.js", &byte, 1, 1}, {"/index.html", &byte, 1, 1}, {"/logo.png", &byte, 1, 1}};
  EXPECT_EQ(vcc::shell::findAsset(table, "/index.html"), &table[1]);
  EXPECT_EQ(vcc::shell::findAsset(table, "/assets/app.js"), &table[0]);
  EXPECT_EQ(vcc::shell::findAsset(table, "/logo.png"), &table[2]);
  for (auto miss : {"/", "/index", "/index.html/", "/INDEX.HTML", "/assets", "/zzz", ""}) {
    EXPECT_EQ(vcc::shell::findAsset(table, miss), nullptr) << miss;
  }
}

TEST(AssetTable, RequestPathsMapToTableKeys) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "/index.html"},           {"/", "/index.html"},
      {"/index.html", "/index.html"}, {"/logo.png?v=2", "/logo.png"},
      {"/assets/a.js#x", "/assets/a.js"}, {"assets/a.css", "/assets/a.css"},
      {"/?q=1", "/index.html"},
  };
  for (auto [request, key] : cases) EXPECT_EQ(vcc::shell::assetPathForRequest(request, "index.html"), key) << request;
}

TEST(ContentTypes, FollowTheExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"/index.html", "text/html"},
      {"/assets/index-abc.js", "text/javascript"},
      {"/assets/index-abc.css", "text/css"},
      {"/logo.png", "image/png"},
      {"/LOGO.PNG", "image/png"},
      {"/a.svg", "image/svg+xml"},
      {"/a.woff2", "font/woff2"},
      {"/a.json", "application/json"},
      {"/noextension", "application/octet-stream"},
      {"/dir.v2/file", "application/octet-stream"},
      {"/a.unknown", "application/octet-stream"},
  };
  for (auto [path, type] : cases) EXPECT_EQ(vcc::shell::contentTypeFor(path), type) << path;
}

class GeneratorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("vcc-assets-" + std::to_string(::getpid()));
    fs::create_directories(root_ / "assets");
    write("index.html", "<div id=\"root\"></div>");
    write("assets/index-1.js", "console.log(1)");
    write("logo.png", std::string("\x89PNG\r\n\x1a\n", 8));
  }
  void TearDown() override { fs::remove_all(root_); }
  void write(const std::string& name, const std::string& bytes) {
    std::ofstream(root_ / name, std::ios::binary) << bytes;
  }
  fs::path root_;
};

TEST_F(GeneratorTest, CollectsEveryFileUnderAbsoluteSortedPaths) {
  auto files = vcc::tools::collectAssets(root_);
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[0].path, "/assets/index-1.js");
  EXPECT_EQ(files[1].path, "/index.html");
  EXPECT_EQ(files[2].path, "/logo.png");
  EXPECT_EQ(files[2].bytes.size(), 8u);
}

TEST_F(GeneratorTest, MissingFolderIsAnError) {
  EXPECT_THROW(vcc::tools::collectAssets(root_ / "nope"), std::runtime_error);
}

// The generated source carries the compressed bytes and both sizes; reading
// them back must give the original file.
TEST_F(GeneratorTest, RenderedTableDecodesToTheOriginalFiles) {
  auto files = vcc::tools::collectAssets(root_);
  std::string source = vcc::tools::renderAssetTable(files);
  std::smatch array;
  ASSERT_TRUE(std::regex_search(source, array, std::regex(R"(kAsset1\[\] = \{([0-9,\s]*)\};)")));
  std::string bytes;
  std::string numbers = array[1];
  const std::regex number("[0-9]+");
  for (std::sregex_iterator it(numbers.begin(), numbers.end(), number), end; it != end; ++it) {
    bytes.push_back(static_cast<char>(std::stoi(it->str())));
  }
  std::string entry = "{\"/index.html\", kAsset1, " + std::to_string(bytes.size()) + ", " +
                      std::to_string(files[1].bytes.size()) + "}";
  EXPECT_NE(source.find(entry), std::string::npos) << source;
  Asset asset{"/index.html", reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), files[1].bytes.size()};
  EXPECT_EQ(vcc::shell::decompressAsset(asset), files[1].bytes);
}
