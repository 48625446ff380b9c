#include "lib/startup.h"

#include <cstdio>
#include <cstdlib>

#include "commands/commands.h"
#include "lib/config.h"
#include "lib/config_thread.h"
#include "lib/deep_link.h"
#include "lib/launch.h"
#include "lib/single_instance.h"
#include "lib/startup_hook.h"
#include "shell/shell.h"

namespace vcc::lib {

namespace {

#ifdef VCC_AUTOMATION
constexpr bool kAutomationBuilt = true;
#else
constexpr bool kAutomationBuilt = false;
#endif

[[noreturn]] void fail(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  std::exit(kFatalStartupStatus);
}

}  // namespace

void run(std::vector<std::string> args) {
  const Launch launch = parseLaunch(args, kAutomationBuilt);

  // The shell with its services: opener, dialog and process live in the
  // shell itself.
  auto shell = shell::createShell();

  shell->setReadyHook(onShellReady);
  shell->setCommands(commands::makeCommandTable(*shell, shell->fileDialog()));

  BuiltConfig built = buildConfigOnThread([] { return makeAppConfig(compiledBuildSettings()); });
  if (!built.config) fail(built.error);
  AppConfig& config = *built.config;
  config.shell.automation = launch.automation;
  config.shell.restartArguments = restartArguments(launch);

  // A link opened while this user's program runs belongs to the open window.
  std::string socketError;
  const auto socket = single_instance::socketPath(config.shell.identifier, socketError);
  if (launch.link && socket && single_instance::handOff(*socket, deep_link::payloadOfLink(*launch.link)))
    std::exit(0);

  // Links, the launch link included, wait until the page listens for them.
  deep_link::Router router(*shell);
  shell->setListenObserver([&router](std::string_view event) { router.onListen(event); });
  if (launch.link) router.routePayload(deep_link::payloadOfLink(*launch.link));
  std::unique_ptr<single_instance::LinkServer> linkServer;
  if (socket) {
    linkServer = single_instance::LinkServer::start(
        *socket, [&router](std::string payload) { router.routePayload(payload); }, socketError);
  }

  if (auto error = shell->start(config.shell)) fail("error while running application: " + *error);
  if (auto error = shell->run()) fail("Failed to setup app: " + *error);

  linkServer.reset();
  shell.reset();
  std::exit(0);
}

}  // namespace vcc::lib
