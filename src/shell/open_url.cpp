/*
 * Lets an address through only if its scheme, compared without regard to case, is on a fixed list
 * and what follows the colon passes the checks below.
 */
#include "shell/open_url.h"

#include <array>
#include <cctype>
#include <string>

namespace vcc::shell {

bool isOpenableUrl(std::string_view url) {
  static constexpr std::array<std::string_view, 4> kSchemes{"http", "https", "mailto", "tel"};
  auto colon = url.find(':');
  if (colon == std::string_view::npos) return false;
  std::string scheme;
  // The unsigned char matters: tolower is undefined for negative values, which bytes above 0x7f
  // become where char is signed.
  for (unsigned char c : url.substr(0, colon)) scheme.push_back(static_cast<char>(std::tolower(c)));
  for (auto allowed : kSchemes) {
    if (scheme != allowed) continue;
    auto rest = url.substr(colon + 1);
    if (rest.empty()) return false;
    // Web addresses need a host; control characters never belong in an address.
    if ((scheme == "http" || scheme == "https") && (rest.size() < 3 || rest.substr(0, 2) != "//")) return false;
    for (unsigned char c : url) {
      if (c < 0x20 || c == 0x7f) return false;
    }
    return true;
  }
  return false;
}

}  // namespace vcc::shell
