/*
 * Builds the page's security policy and reduces a configured URL to the origin that goes into it.
 * The policy inserts its argument unchanged, so the character checks belong to urlOrigin().
 */
#include "shell/csp.h"

#include <algorithm>
#include <cctype>

namespace vcc::shell {

std::optional<std::string> urlOrigin(std::string_view url) {
  auto sep = url.find("://");
  if (sep == std::string_view::npos) return std::nullopt;
  std::string scheme(url.substr(0, sep));
  std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (scheme != "http" && scheme != "https") return std::nullopt;
  auto rest = url.substr(sep + 3);
  auto authority = rest.substr(0, rest.find_first_of("/?#"));
  // Credentials never belong in a policy.
  if (auto at = authority.rfind('@'); at != std::string_view::npos) authority = authority.substr(at + 1);
  // ":80" has a port but no host and is refused.
  if (authority.empty() || authority.front() == ':') return std::nullopt;
  for (unsigned char c : authority) {
    // Spaces, semicolons, commas and quotes separate or delimit parts of a policy, so one inside
    // the host could add rules of its own.
    if (std::isspace(c) || c == ';' || c == ',' || c == '\'' || c == '"') return std::nullopt;
  }
  std::string host(authority);
  std::transform(host.begin(), host.end(), host.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return scheme + "://" + host;
}

std::string contentSecurityPolicy(std::string_view apiOrigin) {
  return "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
         "img-src 'self' data: blob:; connect-src 'self' " +
         std::string(apiOrigin);
}

}  // namespace vcc::shell
