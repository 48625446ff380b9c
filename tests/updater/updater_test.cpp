/*
 * Drives Updater through check() and install() against a loopback site whose releases are signed
 * with a key made for each test. The fixture supplies the installed program, the settings and the
 * captured log, and a test publishes an artifact and its manifest before calling check(). A
 * refusal is judged by the returned reason and by the program's folder staying as it was. The last
 * tests need no site: they decide from the program's path and folder permissions whether an update
 * installs as a package.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>

#include "release_kit.h"
#include "shell/updater.h"

using namespace vcc::shell;
using namespace vcc::testing_support;
namespace fs = std::filesystem;

namespace {

// The two programs differ in content, so reading the file back tells which one is installed.
const std::string kOldProgram = "#!/bin/sh\necho old program 0.2.94\n";
const std::string kNewProgram = "#!/bin/sh\necho new program 0.3.0\n";

class UpdaterTest : public ::testing::Test {
 protected:
  // Declared first because signer and program build on its path. It is therefore destroyed last,
  // after everything that uses the folder.
  TempDir dir;
  SigningKey signer{dir.path() / "key"};
  DownloadSite site;
  // The program gets a folder of its own, apart from the key files, so that expectUntouched() can
  // count what lies beside it.
  fs::path program = dir.path() / "app" / "veltrane-chess-coach";
  // Filled by the log callback from settings(), which captures this fixture; cases in a loop clear
  // it so that an earlier line cannot satisfy a later check.
  std::vector<std::string> logLines;

  void SetUp() override {
    fs::create_directories(program.parent_path());
    writeText(program, kOldProgram);
    // This sets the mode to exactly 0750, since a file made by writeText has no execute bit.
    fs::permissions(program, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  }

  // Without URLs the manifest of this fixture's site is used; otherwise the list is passed on in
  // the given order. Releases count as newer or older against 0.2.94.
  UpdaterSettings settings(std::vector<std::string> urls = {}) {
    UpdaterSettings s;
    s.manifestUrls = urls.empty() ? std::vector<std::string>{site.url("/downloads/latest.json")} : urls;
    // The key is the whole public-key file in Base64, not just its key line.
    s.publicKey = base64Of(signer.publicKeyFile());
    s.currentVersion = "0.2.94";
    s.programPath = program.string();
    s.connectTimeoutSeconds = 5;
    s.log = [this](const std::string& line) { logLines.push_back(line); };
    return s;
  }

  // Publishes `artifact` as `version` with `signature` (Base64 of the .minisig, as release.sh writes it).
  void publish(const std::string& version, const std::string& artifact, const std::string& signature,
               const std::string& platform = updatePlatformKey(false)) {
    // The path contains the version, so publishing the same version again replaces the artifact.
    // The JSON is joined without escaping, so the arguments must not contain quotes or
    // backslashes.
    site.serve("/downloads/app-" + version, artifact);
    site.serve("/downloads/latest.json",
               "{\"version\":\"" + version + "\",\"notes\":\"Release notes\",\"pub_date\":\"2026-12-01T00:00:00Z\"," +
                   "\"platforms\":{\"" + platform + "\":{\"url\":\"" + site.url("/downloads/app-" + version) +
                   "\",\"signature\":\"" + base64Of(signature) + "\"}}}",
               "application/json");
  }

  // Signs the very bytes it serves and names the same version in the trusted comment; install()
  // refuses a release when either disagrees.
  void publishSigned(const std::string& version, const std::string& artifact, bool legacy = false) {
    publish(version, artifact, signer.sign(artifact, "timestamp:1765000000\tversion:" + version, legacy));
  }

  std::string logText() const {
    std::string all;
    for (const auto& line : logLines) all += line + "\n";
    return all;
  }

  // Nothing but the program is left in its folder, byte for byte as it was.
  void expectUntouched() {
    EXPECT_EQ(readText(program), kOldProgram);
    // A download left beside the program would make this count 2.
    EXPECT_EQ(std::distance(fs::directory_iterator(program.parent_path()), fs::directory_iterator()), 1);
  }

  // Gives an empty string both for an offer and for "nothing newer", so a test that sees "" can go
  // on to read the optional.
  static std::string error(const Updater::CheckResult& result) {
    auto* text = std::get_if<std::string>(&result);
    return text ? *text : "";
  }
};

}  // namespace

TEST_F(UpdaterTest, ANewerSignedReleaseReplacesTheProgram) {
  // Both signature formats must be accepted.
  for (bool legacy : {false, true}) {
    // The first pass has already installed the new program, so the old one is put back.
    writeText(program, kOldProgram);
    publishSigned("0.3.0", kNewProgram, legacy);
    Updater updater(settings());
    auto result = updater.check();
    ASSERT_EQ(error(result), "");
    const auto& offer = std::get<std::optional<UpdateOffer>>(result);
    ASSERT_TRUE(offer.has_value());
    EXPECT_EQ(offer->version, "0.3.0");
    EXPECT_EQ(offer->notes, "Release notes");

    EXPECT_EQ(updater.install(), std::nullopt) << logText();
    EXPECT_EQ(readText(program), kNewProgram);
    struct stat st {};
    ASSERT_EQ(::stat(program.c_str(), &st), 0);
    EXPECT_TRUE(st.st_mode & S_IXUSR) << "the new program must stay executable";
    EXPECT_EQ(std::distance(fs::directory_iterator(program.parent_path()), fs::directory_iterator()), 1)
        << "no temporary file may be left beside the program";
  }
}

// The manifest is readable and offers 0.3.0 in each case, so check() succeeds and the refusal has
// to come from install(). Each case spoils one thing about the signature, the artifact or the
// download.
TEST_F(UpdaterTest, BadReleasesAreRefusedAndLeaveTheProgramAsItWas) {
  SigningKey other(dir.path() / "other");
  std::string tampered = kNewProgram;
  // Index 12 is the 'h' of "echo". The length stays the same, so only the signature can reveal the
  // change.
  tampered[12] = 'X';
  // Valid for kNewProgram as 0.3.0; the cases pair it with other bytes, cut it short or spoil the
  // download.
  const std::string good = signer.sign(kNewProgram, "version:0.3.0");
  const std::string platform = updatePlatformKey(false);
  // Builds a manifest around the good signature for a URL of the case's choice, which publish()
  // cannot do because it also serves the artifact.
  auto manifestFor = [&](const std::string& url) {
    return "{\"version\":\"0.3.0\",\"platforms\":{\"" + platform + "\":{\"url\":\"" + url + "\",\"signature\":\"" +
           base64Of(good) + "\"}}}";
  };
  struct Case {
    const char* name;
    std::function<void(UpdaterSettings&)> prepare;
    const char* reason;
  } cases[] = {
      {"tampered artifact", [&](UpdaterSettings&) { publish("0.3.0", tampered, good); }, "does not match the file"},
      {"signed by another key",
       [&](UpdaterSettings&) { publish("0.3.0", kNewProgram, other.sign(kNewProgram, "version:0.3.0")); },
       "not by the trusted key"},
      {"truncated signature",
       [&](UpdaterSettings&) { publish("0.3.0", kNewProgram, good.substr(0, good.find("\ntrusted comment") + 1)); },
       "truncated"},
      {"malformed signature",
       [&](UpdaterSettings&) { publish("0.3.0", kNewProgram, "untrusted comment: x\nRWQ!!!\nnope\nnope\n"); },
       "malformed"},
      {"trusted comment of another version",
       [&](UpdaterSettings&) { publish("0.3.0", kNewProgram, signer.sign(kNewProgram, "version:0.2.99")); },
       "does not name version 0.3.0"},
      {"artifact larger than the bound",
       [&](UpdaterSettings& s) {
         publishSigned("0.3.0", kNewProgram);
         // One byte below the artifact's size is the highest limit that still has to refuse it.
         s.maxArtifactBytes = kNewProgram.size() - 1;
       },
       "larger than the limit"},
      {"download cut midway",
       [&](UpdaterSettings&) {
         // The full length is announced but only 10 bytes arrive, so the transfer itself has to
         // fail.
         site.serveCut("/downloads/app-cut", kNewProgram, 10);
         site.serve("/downloads/latest.json", manifestFor(site.url("/downloads/app-cut")));
       },
       "download of"},
      {"artifact missing on the site",
       [&](UpdaterSettings&) { site.serve("/downloads/latest.json", manifestFor(site.url("/downloads/gone"))); },
       "HTTP 404"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    logLines.clear();
    UpdaterSettings s = settings();
    // prepare runs before the Updater is built because it may change the settings as well as the
    // site.
    c.prepare(s);
    Updater updater(s);
    ASSERT_EQ(error(updater.check()), "");
    auto failure = updater.install();
    ASSERT_TRUE(failure.has_value());
    EXPECT_NE(failure->find(c.reason), std::string::npos) << *failure;
    EXPECT_NE(logText().find(c.reason), std::string::npos) << "the refusal must be logged:\n" << logText();
    expectUntouched();
  }
}

TEST_F(UpdaterTest, OnlyANewerVersionIsOffered) {
  // The same version, a lower patch, and a lower minor whose patch of 100 is above the installed
  // 94. The last would pass if the patch were compared on its own.
  for (const char* version : {"0.2.94", "0.2.93", "0.1.100"}) {
    SCOPED_TRACE(version);
    logLines.clear();
    // The release is properly signed, so its version is the only ground for not offering it.
    publishSigned(version, kNewProgram);
    Updater updater(settings());
    auto result = updater.check();
    ASSERT_EQ(error(result), "");
    EXPECT_FALSE(std::get<std::optional<UpdateOffer>>(result).has_value());
    EXPECT_NE(logText().find("no update"), std::string::npos) << logText();
    // With no offer in hand, install() must report a failure rather than count as done.
    EXPECT_NE(updater.install(), std::nullopt);
    expectUntouched();
  }
}

// Here check() itself fails, and an install() called after it must fail too and leave the program
// alone.
TEST_F(UpdaterTest, UnusableManifestsFailTheCheck) {
  struct Case {
    const char* name;
    std::string body;
    const char* reason;
  } cases[] = {
      {"not JSON", "<html>502 Bad Gateway</html>", "not JSON"},
      {"no entry for this platform",
       R"({"version":"0.3.0","platforms":{"windows-x86_64":{"url":"http://x/a","signature":"cw=="}}})", "no entry"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    site.serve("/downloads/latest.json", c.body);
    Updater updater(settings());
    auto failure = error(updater.check());
    EXPECT_NE(failure.find(c.reason), std::string::npos) << failure;
    EXPECT_NE(updater.install(), std::nullopt);
    expectUntouched();
  }
}

TEST_F(UpdaterTest, TheFallbackIsUsedWhenThePrimaryFailsOrAnswersGarbage) {
  // A second site that answers successfully with JSON cut off midway, unlike the unreachable
  // address, where the connection fails.
  DownloadSite garbage;
  garbage.serve("/downloads/latest.json", "{\"version\": ");
  for (const std::string& primary : {unreachableUrl(), garbage.url("/downloads/latest.json")}) {
    SCOPED_TRACE(primary);
    writeText(program, kOldProgram);
    publishSigned("0.3.0", kNewProgram);
    // The order sets the roles: the failing address comes first, the working site second.
    Updater updater(settings({primary, site.url("/downloads/latest.json")}));
    auto result = updater.check();
    ASSERT_EQ(error(result), "") << logText();
    ASSERT_TRUE(std::get<std::optional<UpdateOffer>>(result).has_value());
    EXPECT_NE(logText().find(primary), std::string::npos) << "the primary's failure must be logged";
    EXPECT_EQ(updater.install(), std::nullopt) << logText();
    EXPECT_EQ(readText(program), kNewProgram);
  }
  // When no address in the list gives a usable manifest, the check has to end in an error.
  Updater neither(settings({unreachableUrl(), garbage.url("/downloads/latest.json")}));
  EXPECT_NE(error(neither.check()), "");
}

TEST_F(UpdaterTest, WithoutAKeyNothingIsOffered) {
  // The release is newer and properly signed, so the refusal can only come from the settings.
  publishSigned("0.3.0", kNewProgram);
  UpdaterSettings s = settings();
  s.publicKey = "";
  Updater updater(s);
  EXPECT_NE(error(updater.check()).find("no update signing key"), std::string::npos);
  EXPECT_NE(updater.install(), std::nullopt);
  expectUntouched();
}

TEST_F(UpdaterTest, SystemInstallsHandTheVerifiedPackageToThePrivilegedInstaller) {
  // These bytes need not form a real package, because the installers here are scripts and only the
  // signature over the bytes is checked.
  const std::string package = "!<arch>\ndebian-binary package bytes\n";
  // Exists only if the accepting installer ran, so it shows both that the package was handed over
  // and what it contained.
  const fs::path received = dir.path() / "received.deb";
  const fs::path installer = dir.path() / "installer";
  // Stands in for pkexec dpkg -i: keeps a copy of the file it was given.
  writeText(installer, "#!/bin/sh\ncp \"$1\" '" + received.string() + "'\n");
  const fs::path refusing = dir.path() / "refusing";
  writeText(refusing, "#!/bin/sh\nexit 126\n");  // pkexec's status when the prompt is dismissed
  // writeText leaves the scripts without execute permission, and they could not be started as
  // commands.
  fs::permissions(installer, fs::perms::owner_all);
  fs::permissions(refusing, fs::perms::owner_all);

  // Published only under the package key, so the check finds an entry only when installAsPackage
  // selects that key.
  publish("0.3.0", package, signer.sign(package, "version:0.3.0"), updatePlatformKey(true));
  UpdaterSettings s = settings();
  s.installAsPackage = true;

  s.packageInstaller = {refusing.string()};
  // A new Updater is built after each change of packageInstaller, so each one starts from the
  // settings it is meant to test.
  Updater refused(s);
  ASSERT_EQ(error(refused.check()), "");
  auto failure = refused.install();
  ASSERT_TRUE(failure.has_value());
  EXPECT_NE(failure->find("refused"), std::string::npos) << *failure;

  s.packageInstaller = {installer.string()};
  Updater accepted(s);
  ASSERT_EQ(error(accepted.check()), "");
  EXPECT_EQ(accepted.install(), std::nullopt) << logText();
  EXPECT_EQ(readText(received), package);

  // A tampered package never reaches the installer.
  fs::remove(received);
  std::string tampered = package;
  tampered[3] = 'X';
  // The signature covers the original package, while the served bytes differ at index 3.
  publish("0.3.0", tampered, signer.sign(package, "version:0.3.0"), updatePlatformKey(true));
  Updater tamperedUpdater(s);
  ASSERT_EQ(error(tamperedUpdater.check()), "");
  EXPECT_NE(tamperedUpdater.install(), std::nullopt);
  EXPECT_FALSE(fs::exists(received));
  // Package installs leave the program file to the installer, and these scripts do not touch it.
  expectUntouched();
}

// Uses the real file system: a path under /usr, a folder that does not exist and a fresh folder
// this user can write.
TEST(UpdaterInstallKind, PackageManagedOrReadOnlyProgramsInstallAsPackages) {
  EXPECT_TRUE(installsAsPackage("/usr/bin/veltrane-chess-coach"));
  EXPECT_TRUE(installsAsPackage("/nonexistent-folder/veltrane-chess-coach"));
  TempDir dir;
  writeText(dir.path() / "app", "x");
  EXPECT_FALSE(installsAsPackage((dir.path() / "app").string()));
}

// Passes its own write test in place of the real one, so the result does not depend on the machine
// or the user running it.
TEST(UpdaterInstallKind, TheProgramsFolderAloneDecidesBetweenPackageAndPlainEntry) {
  struct Case {
    const char* program;
    std::set<std::string> writable;  // the paths this user may write
    bool package;
  };
  // Anything under /usr is a package even when writable, yet "/usrlocal" only shares the letters
  // and is not. Elsewhere the folder decides: a writable file in a closed folder still needs the
  // package. A bare name is judged by ".".
  const Case cases[] = {
      {"/usr/bin/veltrane-chess-coach", {"/usr/bin", "/usr/bin/veltrane-chess-coach"}, true},
      {"/usr/local/bin/veltrane-chess-coach", {"/usr/local/bin"}, true},
      {"/home/u/apps/veltrane-chess-coach", {"/home/u/apps", "/home/u/apps/veltrane-chess-coach"}, false},
      // Read-only file in a folder the user may write: the rename replaces it.
      {"/home/u/apps/veltrane-chess-coach", {"/home/u/apps"}, false},
      {"/opt/vcc/veltrane-chess-coach", {"/opt/vcc/veltrane-chess-coach"}, true},
      {"/opt/vcc/veltrane-chess-coach", {}, true},
      {"/usrlocal/veltrane-chess-coach", {"/usrlocal"}, false},
      {"veltrane-chess-coach", {"."}, false},
      {"veltrane-chess-coach", {}, true},
  };
  for (const auto& c : cases) {
    // Paths are matched as exact strings, so the folder has to be asked about without a trailing
    // slash.
    auto canWrite = [&](const std::string& path) { return c.writable.contains(path); };
    EXPECT_EQ(installsAsPackage(c.program, canWrite), c.package) << c.program << " with "
                                                                   << c.writable.size() << " writable paths";
  }
}

TEST(UpdaterInstallKind, AReadOnlyProgramInTheUsersOwnFolderTakesThePlainEntry) {
  TempDir dir;
  const fs::path program = dir.path() / "app";
  writeText(program, "x");
  // Mode 0500 makes the file read-only while its folder stays writable, which is all that
  // replacing it by rename needs.
  fs::permissions(program, fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_FALSE(installsAsPackage(program.string()));
}
