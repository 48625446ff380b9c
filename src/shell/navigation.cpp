#include "shell/navigation.h"

namespace vcc::shell {

bool mayNavigateTo(std::string_view uri, std::string_view origin, bool automation) {
  if (automation && uri.starts_with("data:")) return true;
  if (!uri.starts_with(origin)) return false;
  // The origin must end where the address's authority does.
  const auto rest = uri.substr(origin.size());
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

}  // namespace vcc::shell
