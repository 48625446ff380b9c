#include <gtest/gtest.h>

#include "shell/navigation.h"

using vcc::shell::mayNavigateTo;

TEST(Navigation, OnlyTheAppsOwnPagesMayBeShown) {
  constexpr std::string_view kOrigin = "app://localhost";
  struct Case {
    const char* uri;
    bool automation;
    bool allowed;
  };
  const Case cases[]{
      {"app://localhost/index.html", false, true},
      {"app://localhost/index.html#games", false, true},
      {"app://localhost/", false, true},
      {"app://localhost", false, true},
      {"app://localhost?x=1", false, true},
      // A dropped file, a dropped or scripted address, a look-alike host.
      {"file:///home/player/game.pgn", false, false},
      {"https://lichess.org/abcd1234", false, false},
      {"http://127.0.0.1:8787/api/v1/games", false, false},
      {"app://localhost.example.com/index.html", false, false},
      {"app://localhost:8080/index.html", false, false},
      {"data:text/html,<p>x</p>", false, false},
      {"about:blank", false, false},
      {"", false, false},
      // A WebDriver session opens data: pages of its own, nothing else.
      {"data:text/html,<p>x</p>", true, true},
      {"https://example.com/", true, false},
      {"app://localhost/index.html", true, true},
  };
  for (const auto& c : cases) {
    // The flag belongs in the message because the same data: address is listed twice with opposite
    // answers.
    EXPECT_EQ(mayNavigateTo(c.uri, kOrigin, c.automation), c.allowed) << c.uri << (c.automation ? " (automation)" : "");
  }
}
