// Which event names the shell carries: letters and digits of any script and
// the characters '-', '/', ':' and '_'.
#pragma once

#include <string_view>

namespace vcc::shell {

bool isValidEventName(std::string_view name);

}  // namespace vcc::shell
