// Where the window's web view may go. The window shows the app's own pages
// and nothing else: a link or file dropped on it, or a page script setting
// an address, would otherwise replace the program with that address and
// leave no way back.
#pragma once

#include <string_view>

namespace vcc::shell {

// True for pages of `origin` (e.g. "app://localhost"). A WebDriver session
// (`automation`) may also open data: pages of its own.
bool mayNavigateTo(std::string_view uri, std::string_view origin, bool automation);

}  // namespace vcc::shell
