/*
 * Turns manifest text into an UpdateOffer for one platform, or into a sentence saying why it
 * cannot. parseUpdateManifest settles the version through parseVersion before it looks up the
 * platform entry, whose key updatePlatformKey spells. trustedCommentNamesVersion is a separate
 * check on the signature's comment, to be run once an offer exists. The functions share no state.
 */
#include "shell/update_manifest.h"

#include <charconv>

#include <nlohmann/json.hpp>

namespace vcc::shell {

namespace {

// Nine digits stay below 1,000,000,000, which fits even a 32-bit unsigned long. The end check
// refuses trailing text such as "3-rc1", where from_chars alone would succeed with 3.
bool number(std::string_view part, unsigned long& out) {
  if (part.empty() || part.size() > 9) return false;
  auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), out);
  return error == std::errc() && end == part.data() + part.size();
}

// A missing field and one of another type both come back empty, so callers need a single test.
std::string stringField(const nlohmann::json& object, const char* name) {
  auto it = object.find(name);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

std::optional<Version> parseVersion(std::string_view text) {
  if (text.starts_with('v')) text.remove_prefix(1);
  Version v;
  unsigned long* parts[] = {&v.major, &v.minor, &v.patch};
  for (int i = 0; i < 3; ++i) {
    auto dot = text.find('.');
    if ((i < 2) == (dot == std::string_view::npos)) return std::nullopt;
    if (!number(text.substr(0, dot), *parts[i])) return std::nullopt;
    text.remove_prefix(i < 2 ? dot + 1 : text.size());
  }
  return v;
}

std::variant<UpdateOffer, std::string> parseUpdateManifest(std::string_view json, std::string_view platform) {
  // The final false turns exceptions off; bad input yields a discarded value instead.
  auto doc = nlohmann::json::parse(json, nullptr, false);
  if (doc.is_discarded()) return std::string("the manifest is not JSON");
  if (!doc.is_object()) return std::string("the manifest is not a JSON object");
  UpdateOffer offer;
  offer.version = stringField(doc, "version");
  if (!parseVersion(offer.version)) return "the manifest's version \"" + offer.version + "\" is not major.minor.patch";
  offer.notes = stringField(doc, "notes");
  offer.pubDate = stringField(doc, "pub_date");
  auto platforms = doc.find("platforms");
  if (platforms == doc.end() || !platforms->is_object()) return std::string("the manifest has no platforms");
  auto entry = platforms->find(std::string(platform));
  if (entry == platforms->end() || !entry->is_object()) {
    return "the manifest has no entry for " + std::string(platform);
  }
  offer.url = stringField(*entry, "url");
  offer.signature = stringField(*entry, "signature");
  if (!offer.url.starts_with("https://") && !offer.url.starts_with("http://")) {
    return "the manifest's address for " + std::string(platform) + " is not an http(s) address";
  }
  if (offer.signature.empty()) return "the manifest has no signature for " + std::string(platform);
  return offer;
}

bool trustedCommentNamesVersion(std::string_view comment, std::string_view version) {
  const std::string wanted = "version:" + std::string(version);
  while (!comment.empty()) {
    auto end = comment.find_first_of(" \t");
    // Whole fields are compared, so "version:1.2.30" does not pass for 1.2.3.
    if (comment.substr(0, end) == wanted) return true;
    if (end == std::string_view::npos) break;
    comment.remove_prefix(end + 1);
  }
  return false;
}

std::string updatePlatformKey(bool package) {
#if defined(__x86_64__)
  std::string key = "linux-x86_64";
#elif defined(__aarch64__)
  std::string key = "linux-aarch64";
#else
  std::string key = "linux-unknown";
#endif
  return package ? key + "-deb" : key;
}

}  // namespace vcc::shell
