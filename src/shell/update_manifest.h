// The update manifest (latest.json) and the rules for accepting what it
// offers: only a strictly newer major.minor.patch, and only with a signature
// whose trusted comment names that same version.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace vcc::shell {

struct Version {
  unsigned long major = 0, minor = 0, patch = 0;
  auto operator<=>(const Version&) const = default;
};

// Plain "1.2.3" (digits only, a leading "v" allowed); anything else is nullopt.
std::optional<Version> parseVersion(std::string_view text);

// What a manifest offers this platform.
struct UpdateOffer {
  std::string version;
  std::string notes;
  std::string pubDate;
  std::string url;
  std::string signature;  // minisign signature, as text or Base64 of the text
};

// {"version", "notes", "pub_date", "platforms": {"<platform>": {"url", "signature"}}}.
// Fails on anything that is not such a document, or has no entry for `platform`.
std::variant<UpdateOffer, std::string> parseUpdateManifest(std::string_view json, std::string_view platform);

// A signed trusted comment must carry the field "version:<version>" (fields
// are separated by spaces or tabs), so a valid signature of an older release
// cannot be served under a newer version number.
bool trustedCommentNamesVersion(std::string_view comment, std::string_view version);

// The manifest's platform key for this machine and kind of installation:
// "linux-x86_64" for the program file itself, "linux-x86_64-deb" for the
// Debian package.
std::string updatePlatformKey(bool package);

}  // namespace vcc::shell
