/*
 * Checks that isOpenableUrl accepts http, https, mailto and tel addresses, even with an upper-case
 * scheme, and refuses other schemes and incomplete addresses.
 */
#include <gtest/gtest.h>

#include "shell/open_url.h"

TEST(OpenUrl, WebMailAndPhoneAddressesMayBeOpened) {
  for (auto url : {"https://lichess.org/abc", "http://127.0.0.1:8787/privacy", "HTTPS://EXAMPLE.COM",
                   "mailto:coach@example.com", "tel:+441234567"}) {
    EXPECT_TRUE(vcc::shell::isOpenableUrl(url)) << url;
  }
}

TEST(OpenUrl, OtherSchemesAndBrokenAddressesAreRefused) {
  // A permitted scheme is not enough: "https:" and "mailto:" have nothing after it,
  // "https:relative" lacks the slashes, and the last two contain control characters.
  for (auto url : {"", "file:///etc/passwd", "javascript:alert(1)", "orvalis://auth?token=x", "ftp://x",
                   "smb://host/share", "https:", "https:relative", "mailto:", "/relative", "lichess.org",
                   "https://a.com/\nb", "https://a.com/\x7f"}) {
    EXPECT_FALSE(vcc::shell::isOpenableUrl(url)) << url;
  }
}
