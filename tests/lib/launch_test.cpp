#include <gtest/gtest.h>

#include "lib/launch.h"

using vcc::lib::parseLaunch;

TEST(Launch, AutomationFlagFirstThenTheAppLink) {
  struct Case {
    std::vector<std::string> args;
    bool built;
    bool automation;
    std::optional<std::string> link;
  };
  const Case cases[] = {
      {{}, true, false, std::nullopt},
      {{"--automation"}, true, true, std::nullopt},
      {{"--automation", "orvalis://auth?token=t"}, true, true, "orvalis://auth?token=t"},
      {{"orvalis://x?fen=f"}, true, false, "orvalis://x?fen=f"},
      {{"orvalis://x?fen=f", "--automation"}, true, false, "orvalis://x?fen=f"},
      // A build without automation knows no flag: it is just an argument.
      {{"--automation"}, false, false, "--automation"},
      {{"--automation", "orvalis://x"}, false, false, "--automation"},
  };
  for (const auto& c : cases) {
    auto launch = parseLaunch(c.args, c.built);
    EXPECT_EQ(launch.automation, c.automation) << testing::PrintToString(c.args);
    EXPECT_EQ(launch.link, c.link) << testing::PrintToString(c.args);
  }
}

TEST(Launch, RestartKeepsTheAutomationFlagAndNeverTheAppLink) {
  struct Case {
    std::vector<std::string> args;
    bool built;
    std::vector<std::string> restart;
  };
  const Case cases[] = {
      {{}, true, {}},
      {{"--automation"}, true, {"--automation"}},
      // The account that opened the program with its sign-in link must not come back
      // after an update, over whoever signed in since.
      {{"orvalis://auth?token=t"}, true, {}},
      {{"--automation", "orvalis://auth?token=t"}, true, {"--automation"}},
      {{"orvalis://x?fen=f"}, false, {}},
      {{"--automation", "orvalis://x"}, false, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(vcc::lib::restartArguments(parseLaunch(c.args, c.built)), c.restart) << testing::PrintToString(c.args);
  }
}
