#include <gtest/gtest.h>

#include <vector>

#include "shell/context_menu.h"

using vcc::shell::keptMenuItems;
using vcc::shell::MenuItem;
using Items = std::vector<MenuItem>;
using Positions = std::vector<std::size_t>;

TEST(ContextMenu, KeepsTheTextItemsAndDropsNavigationAndTheRest) {
  struct Case {
    const char* what;
    Items menu;
    Positions kept;
  };
  const std::vector<Case> cases{
      // Back, Forward, Stop, Reload on the page's background: no menu at all.
      {"page background", {MenuItem::Other, MenuItem::Other, MenuItem::Other, MenuItem::Other}, {}},
      {"empty menu", {}, {}},
      // A text field: Cut, Copy, Paste, Delete | Select All | Emoji, Unicode.
      {"text field",
       {MenuItem::Cut, MenuItem::Copy, MenuItem::Paste, MenuItem::Delete, MenuItem::Separator, MenuItem::SelectAll,
        MenuItem::Separator, MenuItem::InsertEmoji, MenuItem::UnicodeControlCharacter},
       {0, 1, 2, 3, 4, 5, 6, 7, 8}},
      // Selected text on the page, with the inspector's item after it.
      {"selection with inspector", {MenuItem::Copy, MenuItem::Separator, MenuItem::Other}, {0}},
      // A link: open, open in new window, download dropped; copying its address stays.
      {"link",
       {MenuItem::Other, MenuItem::Other, MenuItem::Other, MenuItem::CopyLinkAddress, MenuItem::Separator,
        MenuItem::Other, MenuItem::Other, MenuItem::Other, MenuItem::Other},
       {3}},
      {"leading separators", {MenuItem::Separator, MenuItem::Separator, MenuItem::Paste}, {2}},
      // Two groups joined by one separator, the last one before the second group.
      {"separators around a dropped group",
       {MenuItem::Copy, MenuItem::Separator, MenuItem::Other, MenuItem::Separator, MenuItem::SelectAll}, {0, 3, 4}},
      {"spelling",
       {MenuItem::SpellingGuess, MenuItem::Separator, MenuItem::IgnoreSpelling, MenuItem::LearnSpelling,
        MenuItem::Separator, MenuItem::Cut, MenuItem::PasteAsPlainText, MenuItem::InputMethods},
       {0, 1, 2, 3, 4, 5, 6, 7}},
      {"only separators", {MenuItem::Separator, MenuItem::Separator}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(keptMenuItems(c.menu), c.kept) << c.what;
}
