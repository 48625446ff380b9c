/*
 * Takes an accepted leading automation flag off the arguments, then reads the next one as the
 * link; a restart repeats only the flag.
 */
#include "lib/launch.h"

namespace vcc::lib {

Launch parseLaunch(std::span<const std::string> args, bool automationBuilt) {
  Launch launch;
  if (automationBuilt && !args.empty() && args.front() == kAutomationFlag) {
    launch.automation = true;
    args = args.subspan(1);
  }
  if (!args.empty()) launch.link = args.front();
  return launch;
}

std::vector<std::string> restartArguments(const Launch& launch) {
  if (launch.automation) return {std::string(kAutomationFlag)};
  return {};
}

}  // namespace vcc::lib
