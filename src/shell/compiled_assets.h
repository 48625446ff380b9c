// The table generated at build time from the front end's build output.
#pragma once

#include <span>

#include "shell/assets.h"

namespace vcc::shell {

std::span<const Asset> compiledAssets();

}  // namespace vcc::shell
