// The host's start-up routine.
#pragma once

#include <string>
#include <vector>

namespace vcc::lib {

inline constexpr int kFatalStartupStatus = 101;

// `args` without the program name. Never returns: the process exits with 0
// when the main window is closed, or with kFatalStartupStatus (the reason on
// standard error) when start-up fails.
[[noreturn]] void run(std::vector<std::string> args);

}  // namespace vcc::lib
