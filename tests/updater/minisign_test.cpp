/*
 * Signs data with a key pair made for each test and checks that minisign keys and signatures are
 * parsed and verified. The parsers return either the parsed value or an error text, and verify
 * returns nullopt on success or the reason for refusal. The tests take good signatures first, then
 * alter the data, the key, the trusted comment or the file's layout one at a time.
 */
#include <gtest/gtest.h>

#include "release_kit.h"
#include "shell/minisign.h"

namespace ms = vcc::shell::minisign;
using namespace vcc::testing_support;

namespace {

class Minisign : public ::testing::Test {
 protected:
  TempDir dir;
  // Must stay declared below dir: members are built in declaration order, and the key's folder
  // lies inside that directory.
  SigningKey signer{dir.path() / "key"};
  // The explicit length keeps the embedded zero and what follows it: 1 + 17 + 1 + 11 = 30 bytes.
  // The literal is split because "\x7fE" would read the E as another hex digit.
  const std::string data = std::string("\x7f" "ELF release bytes\0with a zero", 30);

  // If parsing gave an error text, std::get throws and the test fails there.
  ms::PublicKey key() const { return std::get<ms::PublicKey>(ms::parsePublicKey(signer.publicKeyFile())); }
  static ms::Signature signature(const std::string& text) { return std::get<ms::Signature>(ms::parseSignature(text)); }
};

}  // namespace

TEST_F(Minisign, BothSignatureFormsVerify) {
  for (bool legacy : {true, false}) {
    auto sig = signature(signer.sign(data, "version:1.0.0", legacy));
    EXPECT_EQ(sig.prehashed, !legacy);
    EXPECT_EQ(sig.trustedComment, "version:1.0.0");
    EXPECT_EQ(ms::verify(key(), sig, data), std::nullopt) << (legacy ? "legacy" : "prehashed");
  }
}

TEST_F(Minisign, KeyLineKeyFileAndItsBase64AreTheSameKey) {
  std::string file = signer.publicKeyFile();
  std::string line = file.substr(file.find('\n') + 1);
  for (const auto& form : {file, line, base64Of(file)}) {
    auto parsed = ms::parsePublicKey(form);
    ASSERT_TRUE(std::holds_alternative<ms::PublicKey>(parsed)) << form;
    EXPECT_EQ(std::get<ms::PublicKey>(parsed).key, key().key);
  }
  // The Base64 form a build setting carries: at most 152 characters. minisign writes the key id
  // in hex without leading zeros, so one key in sixteen or so gives a shorter file.
  EXPECT_LE(base64Of(file).size(), 152u);
  // Base64 writes 4 characters for every 3 bytes or shorter rest, so 128 characters stand for 94
  // to 96 bytes and 152 for 112 to 114.
  EXPECT_GE(base64Of(file).size(), 128u);
}

TEST_F(Minisign, SignatureFileTextAndItsBase64ParseAlike) {
  std::string text = signer.sign(data, "version:1.0.0");
  EXPECT_EQ(signature(base64Of(text)).signature, signature(text).signature);
}

TEST_F(Minisign, WrongDataOtherKeyAndEditedTrustedCommentAreRefused) {
  SigningKey other(dir.path() / "other");
  for (bool legacy : {true, false}) {
    std::string good = signer.sign(data, "version:1.0.0", legacy);
    std::string tampered = data;
    // Turns the 'r' at index 5 into 's' and keeps the length; the appended "x" below covers a
    // changed length.
    tampered[5] ^= 1;
    EXPECT_NE(ms::verify(key(), signature(good), tampered), std::nullopt);
    EXPECT_NE(ms::verify(key(), signature(good), data + "x"), std::nullopt);

    auto foreign = ms::verify(key(), signature(other.sign(data, "version:1.0.0", legacy)), data);
    // An assertion that ends the test, since the next line dereferences the optional.
    ASSERT_NE(foreign, std::nullopt);
    EXPECT_NE(foreign->find("not by the trusted key"), std::string::npos) << *foreign;

    std::string edited = good;
    // Both texts have 13 characters. The signature over the data still matches, so the refusal has
    // to come from the check of the trusted comment.
    edited.replace(edited.find("version:1.0.0"), 13, "version:9.0.0");
    auto comment = ms::verify(key(), signature(edited), data);
    ASSERT_NE(comment, std::nullopt);
    EXPECT_NE(comment->find("trusted comment"), std::string::npos) << *comment;
  }
}

TEST_F(Minisign, TruncatedOrMalformedSignaturesDoNotParse) {
  std::string good = signer.sign(data, "version:1.0.0");
  // Keeps the first `lines` lines with their newlines, so cut(3) lacks just the last line, the
  // signature that covers the trusted comment.
  auto cut = [&](int lines) {
    std::size_t at = 0;
    for (int i = 0; i < lines; ++i) at = good.find('\n', at) + 1;
    return good.substr(0, at);
  };
  std::string badLine = good;
  // '!' is outside the Base64 alphabet, so the line keeps its length but cannot be decoded.
  badLine.replace(badLine.find('\n') + 1, 8, "!!!!!!!!");
  std::string shortLine = good;
  // Dropping 4 characters leaves valid Base64 that decodes to 3 bytes too few, so the length has
  // to be checked as well.
  shortLine.erase(shortLine.find('\n') + 1, 4);
  std::string noTrusted = good;
  noTrusted.replace(noTrusted.find("trusted comment: "), 7, "comment");
  for (const auto& text : {std::string(), std::string("garbage"), cut(2), cut(3), badLine, shortLine, noTrusted,
                           good.substr(0, good.size() - 20), base64Of("untrusted comment: x\n")}) {
    EXPECT_TRUE(std::holds_alternative<std::string>(ms::parseSignature(text))) << text;
  }
}

TEST(MinisignKey, MalformedKeysAreRefused) {
  for (auto text : {"", "RWQ", "untrusted comment: only a comment\n", "not base64 at all!",
                    // a signature line is not a key line
                    "RUQf6LRCGA9i53mlYecO4IzT51TGPpvWucNSCh1CBM0QTaLn73Y7GFO3"}) {
    EXPECT_TRUE(std::holds_alternative<std::string>(ms::parsePublicKey(text))) << text;
  }
}
