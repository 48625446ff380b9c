// The application configuration, built into the program.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "shell/shell.h"

namespace vcc::lib {

// Values fixed at build time (CMake cache variables).
struct BuildSettings {
  std::string_view apiBase;
  std::string_view frontendUrl;
  std::vector<std::string_view> updateManifestUrls;
  std::string_view updatePublicKey;
};

struct AppConfig {
  shell::ShellConfig shell;
  std::string apiBase;
  std::string frontendUrl;
  std::vector<std::string> updateManifestUrls;
  std::string updatePublicKey;
  std::string deepLinkScheme;
  std::string capability;
  std::string capabilityDescription;
};

// The settings this program was built with.
BuildSettings compiledBuildSettings();

// Throws std::invalid_argument when a setting cannot be used (an API base
// without an http(s) origin).
AppConfig makeAppConfig(const BuildSettings& settings);

}  // namespace vcc::lib
