// What the command line asks of this start: automation (only in builds that
// compile it in) and an app link.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vcc::lib {

inline constexpr std::string_view kAutomationFlag = "--automation";

struct Launch {
  bool automation = false;
  std::optional<std::string> link;
};

// `args` without the program name. The automation flag counts only first
// and only when `automationBuilt`; the next argument is the app link.
Launch parseLaunch(std::span<const std::string> args, bool automationBuilt);

// The arguments (without the program name) a restart after an update starts
// the program with: the automation flag when this start had it, never the app
// link. That link has been handled by this run; opened again it would sign in
// with a token long replaced or open its position a second time.
std::vector<std::string> restartArguments(const Launch& launch);

}  // namespace vcc::lib
