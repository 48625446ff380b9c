// What the command line asks of this start: automation (only in builds that
// compile it in) and an app link.
#pragma once

#include <optional>
#include <span>
#include <string>

namespace vcc::lib {

inline constexpr std::string_view kAutomationFlag = "--automation";

struct Launch {
  bool automation = false;
  std::optional<std::string> link;
};

// `args` without the program name. The automation flag counts only first
// and only when `automationBuilt`; the next argument is the app link.
Launch parseLaunch(std::span<const std::string> args, bool automationBuilt);

}  // namespace vcc::lib
