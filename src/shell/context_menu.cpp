/*
 * Cuts a menu, given as a list of item kinds, down to its text-editing entries: one switch judges
 * each kind, and one pass over the list returns the positions to keep without touching toolkit
 * objects.
 */
#include "shell/context_menu.h"

#include <limits>

namespace vcc::shell {

bool isKeptMenuItem(MenuItem item) {
  switch (item) {
    case MenuItem::Cut:
    case MenuItem::Copy:
    case MenuItem::Paste:
    case MenuItem::PasteAsPlainText:
    case MenuItem::Delete:
    case MenuItem::SelectAll:
    case MenuItem::InsertEmoji:
    case MenuItem::InputMethods:
    case MenuItem::UnicodeControlCharacter:
    case MenuItem::SpellingGuess:
    case MenuItem::NoGuessesFound:
    case MenuItem::IgnoreSpelling:
    case MenuItem::LearnSpelling:
    case MenuItem::IgnoreGrammar:
    case MenuItem::CopyLinkAddress:
      return true;
    case MenuItem::Separator:
    case MenuItem::Other:
      return false;
  }
  return false;
}

std::vector<std::size_t> keptMenuItems(const std::vector<MenuItem>& items) {
  std::vector<std::size_t> kept;
  // The separator opening the group the next kept item belongs to, once
  // something has been kept before it.
  constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
  std::size_t separator = kNone;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i] == MenuItem::Separator) {
      // Separators only wait here until a kept item follows. {Separator, Cut, Other, Separator,
      // Separator, Copy, Separator} gives {1, 4, 5}: 0 precedes any kept item, 4 replaces 3, and 6
      // is never pushed.
      if (!kept.empty()) separator = i;
      continue;
    }
    if (!isKeptMenuItem(items[i])) continue;
    if (separator != kNone) kept.push_back(separator);
    separator = kNone;
    kept.push_back(i);
  }
  return kept;
}

}  // namespace vcc::shell
