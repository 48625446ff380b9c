/*
 * Checks which strings isValidEventName accepts: letters and digits of several scripts and the
 * marks - / : _ pass, while a single other character, or an empty name, is enough to fail.
 */
#include <gtest/gtest.h>

#include "shell/event_name.h"

TEST(EventName, LettersDigitsOfAnyScriptAndFourPunctuationMarks) {
  for (auto name : {"sse-event-6f1c2a7e-0b4d-4e8f-9a1b-2c3d4e5f6a7b", "deep-link-auth", "a", "job/1:2_3",
                    "position-analysis:6f1c", "Schach\u00e4\u00df", "\u0448\u0430\u0445\u043c\u0430\u0442\u044b",
                    "\u68cb\u8c31", "\u0663\u0664", "x\u2167"}) {
    EXPECT_TRUE(vcc::shell::isValidEventName(name)) << name;
  }
}

TEST(EventName, EverythingElseIsRejected) {
  // The last two are broken UTF-8: 0xff never occurs in it, and 0xc3 lacks its second byte.
  for (auto name : {"", " ", "a b", "a.b", "a*b", "a\"b", "a'b", "a;b", "a)b", "sse-event-<id>", "a\nb", "\u00a0",
                    "emoji\U0001F600", "a\u200bb", "\xff\xfe", "a\xc3"}) {
    EXPECT_FALSE(vcc::shell::isValidEventName(name)) << name;
  }
  // The length 3 is needed: without it the view would end at the zero byte and hold the valid name
  // "a".
  EXPECT_FALSE(vcc::shell::isValidEventName(std::string_view("a\0b", 3)));
}
