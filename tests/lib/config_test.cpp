/*
 * Checks how build settings become the application configuration, and how that work runs on a
 * dedicated thread. makeAppConfig reports bad settings by throwing; buildConfigOnThread turns such
 * a throw, or a thread that cannot start, into an error string beside an empty config.
 */
#include <pthread.h>

#include <stdexcept>

#include <gtest/gtest.h>

#include "lib/config.h"
#include "lib/config_thread.h"

using vcc::lib::BuildSettings;
using vcc::lib::makeAppConfig;

namespace {
// The second manifest address is empty on purpose: the resulting list must leave it out.
const BuildSettings kSettings{"https://api.example.com/api/v1",
                              "https://app.example.com",
                              {"https://dl1.example.com/downloads/latest.json", ""},
                              "RWQkey"};
}

// Pins the values the shell starts with, so a deliberate change to one of them has to be made here
// as well. In the content policy, connect-src carries just the origin of the API base, without its
// path.
TEST(AppConfig, ProductWindowAndPolicy) {
  auto config = makeAppConfig(kSettings);
  EXPECT_EQ(config.shell.productName, "Veltrane Chess Coach");
  EXPECT_EQ(config.shell.version, "0.2.94");
  EXPECT_EQ(config.shell.identifier, "com.orvalis.app");
  const auto& w = config.shell.window;
  EXPECT_EQ(w.label, "main");
  EXPECT_EQ(w.entry, "index.html");
  EXPECT_EQ(w.title, "Veltrane Chess Coach");
  EXPECT_EQ(std::tie(w.width, w.height, w.minWidth, w.minHeight), std::make_tuple(1280, 800, 900, 600));
  EXPECT_TRUE(w.resizable && w.decorated && w.visible && w.focused);
  EXPECT_FALSE(w.fullscreen);
  EXPECT_FALSE(config.shell.automation);
  EXPECT_EQ(config.shell.contentSecurityPolicy,
            "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
            "img-src 'self' data: blob:; connect-src 'self' https://api.example.com");
  EXPECT_EQ(config.updateManifestUrls, std::vector<std::string>{"https://dl1.example.com/downloads/latest.json"});
  EXPECT_EQ(config.deepLinkScheme, "orvalis");
}

// Uses the settings built into the binary, so a build configured with an unusable API base fails
// here.
TEST(AppConfig, TheCompiledSettingsMakeAValidConfiguration) {
  auto config = makeAppConfig(vcc::lib::compiledBuildSettings());
  EXPECT_NE(config.shell.contentSecurityPolicy.find("connect-src 'self' http"), std::string::npos);
}

// Without a scheme there is no origin to put into the content policy.
TEST(AppConfig, AnApiBaseWithoutOriginIsRefused) {
  BuildSettings bad = kSettings;
  bad.apiBase = "api.example.com/v1";
  EXPECT_THROW(makeAppConfig(bad), std::invalid_argument);
}

// The probes run inside the callback because stack size and name can be read there for the thread
// doing the work. The locals are read after buildConfigOnThread has returned with the result.
TEST(ConfigThread, BuildsOnANamedThreadWithTheLargeStack) {
  std::size_t stack = 0;
  // Linux limits thread names to 16 bytes, including the terminating zero.
  char name[16] = {};
  pthread_t caller = pthread_self();
  bool otherThread = false;
  auto built = vcc::lib::buildConfigOnThread([&] {
    pthread_attr_t attr;
    pthread_getattr_np(pthread_self(), &attr);
    pthread_attr_getstacksize(&attr, &stack);
    pthread_attr_destroy(&attr);
    pthread_getname_np(pthread_self(), name, sizeof name);
    otherThread = !pthread_equal(caller, pthread_self());
    return makeAppConfig(kSettings);
  });
  ASSERT_TRUE(built.config.has_value()) << built.error;
  EXPECT_TRUE(otherThread);
  // At least, not exactly, since the system may round a stack size up.
  EXPECT_GE(stack, vcc::lib::kConfigThreadStack);
  EXPECT_STREQ(name, "app-context");
  EXPECT_EQ(built.config->shell.version, "0.2.94");
}

TEST(ConfigThread, FailuresBecomeTheStartupMessages) {
  // The exception must not leave the thread, which would terminate the process; its text is
  // appended to a fixed startup message.
  auto failed = vcc::lib::buildConfigOnThread([]() -> vcc::lib::AppConfig { throw std::invalid_argument("bad key"); });
  EXPECT_FALSE(failed.config);
  EXPECT_EQ(failed.error, "the generated application context failed during its creation: bad key");

  // A stack size the system cannot give: the thread never starts.
  auto unstarted = vcc::lib::buildConfigOnThread([] { return makeAppConfig(kSettings); }, 1);
  EXPECT_FALSE(unstarted.config);
  EXPECT_EQ(unstarted.error, "unable to create thread with 8MiB stack");
}
