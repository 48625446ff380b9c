// The host's updater: finds a newer signed release on the download site,
// downloads it within bounds, checks its minisign signature, and installs it
// without ever leaving a half-written program behind.
//
// Two ways to install, chosen by who may write the program's folder:
//  - the user may (a copy unpacked into the home folder): the new program is
//    written beside the old one, verified there, then renamed over it;
//  - the user may not, or the program is under /usr (installed system-wide by
//    the Debian package): the signed package is downloaded to a private
//    folder, verified, and handed to the package manager through the
//    system's privilege prompt (pkexec).
// Either way a failure at any step leaves the installed program as it was.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "shell/minisign.h"
#include "shell/update_manifest.h"

namespace vcc::shell {

struct UpdaterSettings {
  std::vector<std::string> manifestUrls;  // tried in order
  std::string publicKey;                  // minisign public key (any form parsePublicKey takes)
  std::string currentVersion;
  std::string programPath;                // the installed program file
  bool installAsPackage = false;          // see installsAsPackage
  std::uint64_t maxManifestBytes = 1 << 20;
  std::uint64_t maxArtifactBytes = 300ull << 20;
  long connectTimeoutSeconds = 15;
  long manifestTimeoutSeconds = 30;
  long artifactTimeoutSeconds = 30 * 60;
  // A download slower than 1 KiB/s for this long is given up.
  long stallSeconds = 60;
  // Installs a package file (appended as the last argument) with privileges.
  std::vector<std::string> packageInstaller = {"pkexec", "dpkg", "-i"};
  std::function<void(const std::string&)> log;  // console lines; stderr when empty
};

// Whether this user may create and rename files in `path` (a folder).
bool userCanWrite(const std::string& path);

// A program the package manager owns (under /usr) or whose folder this user
// cannot write is updated with the package through the privilege prompt;
// otherwise its file is replaced. Replacing renames a new file over the old
// one, so only the folder needs to be writable, not the program file.
bool installsAsPackage(const std::string& programPath,
                       const std::function<bool(const std::string&)>& canWrite = userCanWrite);

// nullopt when `bytes` are the release `offer` describes, signed by `key`;
// otherwise why not.
std::optional<std::string> verifyRelease(const minisign::PublicKey& key, const UpdateOffer& offer,
                                         std::string_view bytes);

class Updater {
 public:
  explicit Updater(UpdaterSettings settings);

  // The newer release on offer, nullopt when there is none, or why the check failed.
  using CheckResult = std::variant<std::optional<UpdateOffer>, std::string>;
  CheckResult check();

  // Downloads, verifies and installs what the last check found. nullopt once
  // the new program is in place; otherwise why not (nothing was changed).
  std::optional<std::string> install();

 private:
  void log(const std::string& line) const;
  std::optional<std::string> replaceProgram(const UpdateOffer& offer);
  std::optional<std::string> installPackage(const UpdateOffer& offer);
  std::optional<std::string> downloadVerified(const UpdateOffer& offer, int fd, const std::string& path);

  UpdaterSettings settings_;
  std::optional<minisign::PublicKey> key_;
  std::string keyError_;
  std::mutex mutex_;
  std::optional<UpdateOffer> pending_;
  std::atomic<bool> installing_{false};
};

}  // namespace vcc::shell
