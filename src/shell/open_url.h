// Which addresses the page may hand to the system's default handler.
#pragma once

#include <string_view>

namespace vcc::shell {

// http, https, mailto and tel only: anything else could start a local program.
bool isOpenableUrl(std::string_view url);

}  // namespace vcc::shell
