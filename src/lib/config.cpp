#include "lib/config.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "build_settings.h"
#include "shell/csp.h"

namespace vcc::lib {

namespace {

// The version as one stamp in the program's data, "veltrane-chess-coach
// version 0.2.94", so that a built program file tells its version (the release
// script checks it; tests make a newer build by rewriting it). It is read at
// run time through a volatile pointer: a short constant copied directly would
// be folded into instruction operands and appear nowhere as text.
constexpr std::string_view kVersionStampPrefix = "veltrane-chess-coach version ";
constexpr auto kVersionStamp = [] {
  std::array<char, kVersionStampPrefix.size() + build::kVersion.size() + 1> text{};
  auto end = std::copy(kVersionStampPrefix.begin(), kVersionStampPrefix.end(), text.begin());
  std::copy(build::kVersion.begin(), build::kVersion.end(), end);
  return text;
}();
const char* const volatile versionStamp = kVersionStamp.data();

}  // namespace

BuildSettings compiledBuildSettings() {
  return {build::kApiBase, build::kFrontendUrl, {build::kUpdateManifestUrl1, build::kUpdateManifestUrl2},
          build::kUpdatePublicKey};
}

AppConfig makeAppConfig(const BuildSettings& settings) {
  auto apiOrigin = shell::urlOrigin(settings.apiBase);
  if (!apiOrigin) {
    throw std::invalid_argument("API base \"" + std::string(settings.apiBase) + "\" is not an http(s) address");
  }
  AppConfig config;
  config.shell.productName = "Veltrane Chess Coach";
  // The one version number lives in CMakeLists.txt (project VERSION).
  config.shell.version = std::string(versionStamp + kVersionStampPrefix.size());
  config.shell.identifier = "com.orvalis.app";
  config.shell.contentSecurityPolicy = shell::contentSecurityPolicy(*apiOrigin);
  config.shell.window.label = "main";
  config.shell.window.entry = "index.html";
  config.shell.window.title = config.shell.productName;
  config.shell.window.width = 1280;
  config.shell.window.height = 800;
  config.shell.window.minWidth = 900;
  config.shell.window.minHeight = 600;
  config.shell.window.resizable = true;
  config.shell.window.decorated = true;
  config.shell.window.visible = true;
  config.shell.window.focused = true;
  config.shell.window.fullscreen = false;
  config.apiBase = settings.apiBase;
  config.frontendUrl = settings.frontendUrl;
  for (auto url : settings.updateManifestUrls) {
    if (!url.empty()) config.updateManifestUrls.emplace_back(url);
  }
  config.updatePublicKey = settings.updatePublicKey;
  config.shell.updater = {config.updateManifestUrls, config.updatePublicKey};
  config.deepLinkScheme = "orvalis";
  config.capability = "Chess Coach";
  config.capabilityDescription = "Chess Coach desktop app";
  return config;
}

}  // namespace vcc::lib
