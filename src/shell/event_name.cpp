/*
 * Checks an event name one Unicode character at a time, accepting letters and numbers by their
 * category; an empty name is refused.
 */
#include "shell/event_name.h"

#include <glib.h>

namespace vcc::shell {

bool isValidEventName(std::string_view name) {
  if (name.empty()) return false;
  const gchar* end = nullptr;
  // Must come first: the stepping macros below rely on valid UTF-8 and could otherwise run past
  // the end. An embedded zero byte fails here too.
  if (!g_utf8_validate(name.data(), static_cast<gssize>(name.size()), &end)) return false;
  for (const gchar* p = name.data(); p < name.data() + name.size(); p = g_utf8_next_char(p)) {
    gunichar c = g_utf8_get_char(p);
    if (c == '-' || c == '/' || c == ':' || c == '_') continue;
    switch (g_unichar_type(c)) {
      case G_UNICODE_UPPERCASE_LETTER:
      case G_UNICODE_LOWERCASE_LETTER:
      case G_UNICODE_TITLECASE_LETTER:
      case G_UNICODE_MODIFIER_LETTER:
      case G_UNICODE_OTHER_LETTER:
      case G_UNICODE_DECIMAL_NUMBER:
      case G_UNICODE_LETTER_NUMBER:
      case G_UNICODE_OTHER_NUMBER:
        continue;
      default:
        return false;
    }
  }
  return true;
}

}  // namespace vcc::shell
