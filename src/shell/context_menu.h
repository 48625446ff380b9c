// Which of the web view's own context-menu items the window offers. A
// desktop window has no history to go back in and nothing to reload: those
// items, and the ones that open or save links and media, would throw the
// page's state away or leave the app. What stays are the text items of a
// field or a selection.
#pragma once

#include <cstddef>
#include <vector>

namespace vcc::shell {

// The web view's stock items, as far as this decision tells them apart.
enum class MenuItem {
  Separator,
  Cut,
  Copy,
  Paste,
  PasteAsPlainText,
  Delete,
  SelectAll,
  InsertEmoji,
  InputMethods,
  UnicodeControlCharacter,
  SpellingGuess,
  NoGuessesFound,
  IgnoreSpelling,
  LearnSpelling,
  IgnoreGrammar,
  CopyLinkAddress,
  // Back, Forward, Stop, Reload, Inspect Element, opening or downloading
  // links, images and media, and anything the web view adds later.
  Other,
};

bool isKeptMenuItem(MenuItem item);

// Positions (in order) of the items to keep from a menu: the kept items,
// with a separator only where it stands between two of them, never two in a
// row. Empty when nothing worth showing is left, and then no menu is shown.
std::vector<std::size_t> keptMenuItems(const std::vector<MenuItem>& items);

}  // namespace vcc::shell
