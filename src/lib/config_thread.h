// Builds the application configuration on its own thread with a large stack:
// the configuration is one very large value.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "lib/config.h"

namespace vcc::lib {

inline constexpr std::size_t kConfigThreadStack = 8 * 1024 * 1024;

struct BuiltConfig {
  std::optional<AppConfig> config;
  std::string error;  // the fatal start-up message when config is empty
};

// Runs `build` on a thread named after its job, started with `stackSize`
// bytes of stack, and waits for it.
BuiltConfig buildConfigOnThread(const std::function<AppConfig()>& build,
                                std::size_t stackSize = kConfigThreadStack);

}  // namespace vcc::lib
