/*
 * Checks how update data is read, with no network or files: version text, the manifest's JSON, the
 * version named in a signature's trusted comment, and the platform key. parseUpdateManifest
 * returns either an UpdateOffer or a reason as text, so the tests assert which one is held before
 * they read it.
 */
#include <gtest/gtest.h>

#include "shell/update_manifest.h"

using namespace vcc::shell;

// A leading "v" is accepted, but a missing, extra, empty, signed or suffixed part is not. The
// 11-digit major number does not fit 32 bits and must be refused rather than wrap.
TEST(UpdateVersion, OnlyPlainMajorMinorPatchParses) {
  struct Case {
    const char* text;
    std::optional<Version> expected;
  } cases[] = {
      {"0.2.94", Version{0, 2, 94}}, {"v1.10.0", Version{1, 10, 0}}, {"10.0.100", Version{10, 0, 100}},
      {"1.0", std::nullopt},         {"1.0.0.1", std::nullopt},      {"1.0.0-beta", std::nullopt},
      {"", std::nullopt},            {"1..0", std::nullopt},         {"-1.0.0", std::nullopt},
      {"1.0.x", std::nullopt},       {"99999999999.0.0", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parseVersion(c.text), c.expected) << c.text;
}

TEST(UpdateVersion, ComparesNumerically) {
  // Compared as text, "0.2.94" would come after "0.2.100", because '9' sorts after '1'.
  EXPECT_LT(*parseVersion("0.2.94"), *parseVersion("0.2.100"));
  EXPECT_LT(*parseVersion("0.9.9"), *parseVersion("1.0.0"));
  EXPECT_EQ(*parseVersion("v1.2.3"), *parseVersion("1.2.3"));
}

// One key is a prefix of the other, so only an exact lookup finds the .deb entry. The signature
// must come through still in Base64.
TEST(UpdateManifest, ReadsThisPlatformsEntry) {
  auto parsed = parseUpdateManifest(R"({"version":"0.3.0","notes":"Faster.","pub_date":"2026-12-01T10:00:00Z",
      "platforms":{"linux-x86_64":{"url":"https://dl.example/app","signature":"c2ln"},
                   "linux-x86_64-deb":{"url":"https://dl.example/app.deb","signature":"ZGVi"}}})",
                                    "linux-x86_64-deb");
  // The streamed message is evaluated only when the assertion fails, which is when the variant
  // holds the text.
  ASSERT_TRUE(std::holds_alternative<UpdateOffer>(parsed)) << std::get<std::string>(parsed);
  const auto& offer = std::get<UpdateOffer>(parsed);
  EXPECT_EQ(offer.version, "0.3.0");
  EXPECT_EQ(offer.notes, "Faster.");
  EXPECT_EQ(offer.pubDate, "2026-12-01T10:00:00Z");
  EXPECT_EQ(offer.url, "https://dl.example/app.deb");
  EXPECT_EQ(offer.signature, "ZGVi");
}

TEST(UpdateManifest, RefusesWhatIsNotAUsableManifest) {
  struct Case {
    const char* json;
    const char* reason;
  } cases[] = {
      {"<html>Not found</html>", "not JSON"},
      {"[1,2]", "not a JSON object"},
      {R"({"version":"0.3.0"})", "no platforms"},
      {R"({"version":"0.3.0","platforms":{"windows-x86_64":{"url":"https://x/a","signature":"s"}}})", "no entry"},
      {R"({"version":"0.3","platforms":{"linux-x86_64":{"url":"https://x/a","signature":"s"}}})", "major.minor.patch"},
      {R"({"platforms":{"linux-x86_64":{"url":"https://x/a","signature":"s"}}})", "major.minor.patch"},
      {R"({"version":"0.3.0","platforms":{"linux-x86_64":{"url":"file:///etc/passwd","signature":"s"}}})", "http(s)"},
      {R"({"version":"0.3.0","platforms":{"linux-x86_64":{"url":"https://x/a"}}})", "no signature"},
  };
  for (const auto& c : cases) {
    auto parsed = parseUpdateManifest(c.json, "linux-x86_64");
    ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << c.json;
    // Only a fragment of the reason is compared, so the wording around it may change.
    EXPECT_NE(std::get<std::string>(parsed).find(c.reason), std::string::npos) << std::get<std::string>(parsed);
  }
}

// The version has to be a whole field, bounded by a space, a tab or the end of the text.
// "version:0.3.01" merely starts with the wanted field, and a file name containing 0.3.0 is not a
// version field.
TEST(UpdateManifest, TrustedCommentMustNameTheVersionAsAField) {
  EXPECT_TRUE(trustedCommentNamesVersion("version:0.3.0", "0.3.0"));
  EXPECT_TRUE(trustedCommentNamesVersion("timestamp:1765000000\tversion:0.3.0\tfile:app.deb", "0.3.0"));
  EXPECT_TRUE(trustedCommentNamesVersion("file:app version:0.3.0", "0.3.0"));
  EXPECT_FALSE(trustedCommentNamesVersion("version:0.3.01", "0.3.0"));
  EXPECT_FALSE(trustedCommentNamesVersion("version:10.3.0", "0.3.0"));
  EXPECT_FALSE(trustedCommentNamesVersion("timestamp:1765000000\tfile:app_0.3.0.deb", "0.3.0"));
  EXPECT_FALSE(trustedCommentNamesVersion("", "0.3.0"));
}

TEST(UpdateManifest, PackageAndProgramHaveTheirOwnPlatformKeys) {
  EXPECT_EQ(updatePlatformKey(true), updatePlatformKey(false) + "-deb");
  EXPECT_TRUE(updatePlatformKey(false).starts_with("linux-"));
}
