/*
 * Fetches manifests over HTTP, decides whether one offers a newer version, and installs that
 * version on request. check walks the configured addresses and stores a newer offer in pending_,
 * which install copies and acts on, so check has to come first. install either replaces the
 * program file or hands a package to an installer; both ways go through downloadVerified, which
 * fills an open file by httpGet and passes what it reads back to verifyRelease. mutex_ guards
 * pending_, and installing_ admits one installation at a time.
 */
#include "shell/updater.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

extern char** environ;

namespace vcc::shell {

namespace {

namespace fs = std::filesystem;

struct Limits {
  std::uint64_t maxBytes;
  long connectTimeout;
  long totalTimeout;
  long stallSeconds;
};

// State of one request, handed to both libcurl callbacks as their user pointer. It must outlive
// httpGet's perform call, and a fresh one is needed for each request because received and tooLarge
// are not reset.
struct Transfer {
  std::function<bool(const char*, std::size_t)> sink;
  std::function<void(std::uint64_t, std::uint64_t)> progress;
  std::uint64_t maxBytes = 0;
  std::uint64_t received = 0;
  bool tooLarge = false;
};

std::size_t onData(char* data, std::size_t, std::size_t size, void* user) {
  auto* t = static_cast<Transfer*>(user);
  // Counted as data arrives, because a server need not announce a length. The block that would
  // cross the limit is dropped whole, before the sink sees it.
  if (t->received + size > t->maxBytes) {
    t->tooLarge = true;
    return 0;  // aborts the transfer
  }
  t->received += size;
  // Any return other than size makes libcurl stop with a write error, so a sink that fails, for
  // instance on a full disk, ends the download.
  return t->sink(data, size) ? size : 0;
}

int onProgress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(user);
  // libcurl reports a total of 0 while the length is unknown, so a progress function must not
  // divide by it unchecked.
  if (t->progress) t->progress(static_cast<std::uint64_t>(now), static_cast<std::uint64_t>(total));
  return 0;
}

// GET with every bound set; nullopt on a complete 2xx answer.
std::optional<std::string> httpGet(const std::string& url, const Limits& limits, Transfer& transfer) {
  // A function-local static runs the global start-up once, even if two threads arrive together; a
  // failure is remembered and not retried.
  static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  if (!ready) return std::string("the network library could not start");
  CURL* curl = curl_easy_init();
  if (!curl) return std::string("the network library could not start");
  transfer.maxBytes = limits.maxBytes;
  char errorBuffer[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
  // Keeps libcurl from using signals for timeouts, which would not suit a program with several
  // threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, limits.connectTimeout);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, limits.totalTimeout);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1024L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, limits.stallSeconds);
  // Stops early when the server announces a size over the limit; onData covers answers that
  // announce none.
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBytes));
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onData);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, "veltrane-chess-coach-updater");
  CURLcode code = curl_easy_perform(curl);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(curl);
  // Tested before the general error, since an abort by onData would otherwise read as a plain
  // write failure.
  if (transfer.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
    return "larger than the limit of " + std::to_string(limits.maxBytes) + " bytes";
  }
  // libcurl may leave the buffer empty, in which case the generic text for the code is used.
  if (code != CURLE_OK) return std::string(errorBuffer[0] ? errorBuffer : curl_easy_strerror(code));
  if (status < 200 || status >= 300) return "HTTP " + std::to_string(status);
  return std::nullopt;
}

// write may take fewer bytes than asked, so the loop advances by what was taken. An interrupted
// call is repeated; any other failure, or a write of nothing, gives up.
bool writeAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

std::optional<std::string> readFile(const std::string& path, std::string& out) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return "cannot read " + path;
  out.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  if (file.bad()) return "cannot read " + path;
  return std::nullopt;
}

// Reads errno, so it belongs directly after the call that failed.
std::string systemError(const std::string& what) { return what + ": " + std::strerror(errno); }

// Removes a file on every way out unless released.
class TemporaryFile {
 public:
  explicit TemporaryFile(std::string path) : path_(std::move(path)) {}
  ~TemporaryFile() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  // An empty path tells the destructor to leave the file alone.
  void release() { path_.clear(); }

 private:
  std::string path_;
};

}  // namespace

// Creating or renaming an entry in a folder takes both write and search permission on it, hence
// the two flags.
bool userCanWrite(const std::string& path) { return ::access(path.c_str(), W_OK | X_OK) == 0; }

bool installsAsPackage(const std::string& programPath, const std::function<bool(const std::string&)>& canWrite) {
  // Tested before canWrite, so a program under /usr/ takes the package route even for a user such
  // as root who could write there. The closing slash keeps "/usr2/app" out.
  if (programPath.starts_with("/usr/")) return true;
  fs::path program(programPath);
  // A bare file name has an empty parent path, which stands for the current folder.
  std::string dir = program.parent_path().empty() ? "." : program.parent_path().string();
  return !canWrite(dir);
}

std::optional<std::string> verifyRelease(const minisign::PublicKey& key, const UpdateOffer& offer,
                                         std::string_view bytes) {
  auto signature = minisign::parseSignature(offer.signature);
  if (auto* error = std::get_if<std::string>(&signature)) return *error;
  const auto& sig = std::get<minisign::Signature>(signature);
  // The signature is verified before its trusted comment is consulted. With an offer of 1.5.0, a
  // valid signature whose comment says "version:1.4.0" is still refused.
  if (auto error = minisign::verify(key, sig, bytes)) return error;
  if (!trustedCommentNamesVersion(sig.trustedComment, offer.version)) {
    return "the signature's trusted comment \"" + sig.trustedComment + "\" does not name version " + offer.version;
  }
  return std::nullopt;
}

// A missing or unreadable key does not throw. Afterwards either key_ is set or keyError_ says why
// not, and check and downloadVerified both test key_ before going on.
Updater::Updater(UpdaterSettings settings) : settings_(std::move(settings)) {
  if (settings_.publicKey.empty()) {
    keyError_ = "this build has no update signing key";
    return;
  }
  auto key = minisign::parsePublicKey(settings_.publicKey);
  if (auto* error = std::get_if<std::string>(&key)) {
    keyError_ = "the build's update key is unusable (" + *error + ")";
  } else {
    key_ = std::get<minisign::PublicKey>(key);
  }
}

void Updater::log(const std::string& line) const {
  if (settings_.log) return settings_.log(line);
  std::fprintf(stderr, "update: %s\n", line.c_str());
  std::fflush(stderr);
}

Updater::CheckResult Updater::check() {
  // Without a key nothing could ever be installed: offering it would only
  // lead to a failure after the download.
  if (!key_) {
    log("check refused: " + keyError_);
    return "update check failed: " + keyError_;
  }
  auto current = parseVersion(settings_.currentVersion);
  if (!current) return "update check failed: the running version \"" + settings_.currentVersion + "\" is unreadable";
  const std::string platform = updatePlatformKey(settings_.installAsPackage);
  // This text survives only when manifestUrls is empty; each failed address overwrites it.
  std::string lastError = "no update address is configured";
  for (const auto& url : settings_.manifestUrls) {
    std::string body;
    // The sink appends to body by reference, so body must outlive the request. The null progress
    // function is skipped by onProgress.
    Transfer transfer{[&body](const char* d, std::size_t n) {
                        body.append(d, n);
                        return true;
                      },
                      nullptr};
    Limits limits{settings_.maxManifestBytes, settings_.connectTimeoutSeconds, settings_.manifestTimeoutSeconds,
                  settings_.stallSeconds};
    if (auto error = httpGet(url, limits, transfer)) {
      lastError = url + ": " + *error;
      log("manifest unavailable, " + lastError);
      // A failed address passes the turn to the next one. The first manifest that parses decides
      // the outcome, even if a later address would offer something newer.
      continue;
    }
    auto parsed = parseUpdateManifest(body, platform);
    if (auto* error = std::get_if<std::string>(&parsed)) {
      lastError = url + ": " + *error;
      log("manifest refused, " + lastError);
      continue;
    }
    auto& offer = std::get<UpdateOffer>(parsed);
    // Held until the return, including during the log calls below, so a log callback must not call
    // check or install.
    std::lock_guard lock(mutex_);
    // The dereference relies on parseUpdateManifest having accepted this same text. Parts compare
    // as numbers, so 1.10.0 is newer than 1.9.9, and an equal version is no update.
    if (*parseVersion(offer.version) <= *current) {
      log("no update: " + url + " offers " + offer.version + ", running " + settings_.currentVersion);
      // Drops an offer from an earlier check, so install cannot act on it. A check that fails
      // leaves the earlier offer in place.
      pending_.reset();
      return std::optional<UpdateOffer>();
    }
    log("version " + offer.version + " is available from " + url);
    pending_ = offer;
    return std::optional<UpdateOffer>(offer);
  }
  return "update check failed: " + lastError;
}

std::optional<std::string> Updater::install() {
  std::optional<UpdateOffer> offer;
  {
    std::lock_guard lock(mutex_);
    // Working on a copy frees the lock during the long download, and a check made meanwhile cannot
    // change the offer being installed.
    offer = pending_;
  }
  if (!offer) return std::string("no update to install: check for one first");
  // exchange sets the flag and returns its former value in one step, so of two simultaneous
  // callers just one sees false and goes on.
  if (installing_.exchange(true)) return std::string("an update is already being installed");
  auto error = settings_.installAsPackage ? installPackage(*offer) : replaceProgram(*offer);
  installing_ = false;
  if (error) {
    log("installation of " + offer->version + " failed: " + *error);
    return "Update failed: " + *error;
  }
  log("version " + offer->version + " installed");
  return std::nullopt;
}

// Downloads into the open file `fd` (at `path`), then checks what is on disk.
std::optional<std::string> Updater::downloadVerified(const UpdateOffer& offer, int fd, const std::string& path) {
  if (!key_) return keyError_;
  std::uint64_t reported = 0;
  Transfer transfer{[fd](const char* d, std::size_t n) { return writeAll(fd, d, n); },
                    [&](std::uint64_t now, std::uint64_t total) {
                      // One console line per tenth of the download.
                      if (total == 0 || now * 10 / total == reported * 10 / total) return;
                      // The integer quotients number the tenths: with a total of 1000, going from
                      // 100 to 200 bytes moves from 1 to 2 and logs, while 250 is still 2 and
                      // stays silent.
                      reported = now;
                      log("downloaded " + std::to_string(now) + " of " + std::to_string(total) + " bytes");
                    }};
  Limits limits{settings_.maxArtifactBytes, settings_.connectTimeoutSeconds, settings_.artifactTimeoutSeconds,
                settings_.stallSeconds};
  log("downloading " + offer.url);
  if (auto error = httpGet(offer.url, limits, transfer)) return "download of " + offer.url + " failed: " + *error;
  // Brings out delayed write errors and puts the contents on disk before any rename can make them
  // the installed program.
  if (::fsync(fd) != 0) return systemError("cannot write " + path);
  std::string bytes;
  // The whole file is held in memory for the check, up to maxArtifactBytes.
  if (auto error = readFile(path, bytes)) return error;
  if (auto error = verifyRelease(*key_, offer, bytes)) return "signature check failed: " + *error;
  return std::nullopt;
}

std::optional<std::string> Updater::replaceProgram(const UpdateOffer& offer) {
  fs::path program(settings_.programPath);
  // The same folder means the same file system, which rename needs. For "/opt/app/coach" the
  // pattern is "/opt/app/.coach.update-XXXXXX"; mkstemp writes the final name into temp itself.
  std::string temp = (program.parent_path() / ("." + program.filename().string() + ".update-XXXXXX")).string();
  int fd = ::mkstemp(temp.data());
  if (fd < 0) return systemError("cannot create a file beside " + settings_.programPath);
  TemporaryFile cleanup(temp);
  auto error = downloadVerified(offer, fd, temp);
  struct stat old {};
  // mkstemp creates the file with mode 0600, so the old program's permission bits are carried
  // over, or 0755 if it cannot be examined.
  mode_t mode = ::stat(settings_.programPath.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0755;
  // The owner can run the result whatever the old mode was: 0644 becomes 0744.
  if (!error && ::fchmod(fd, mode | 0700) != 0) error = systemError("cannot make " + temp + " executable");
  // Runs after a failure too, so the descriptor is not leaked, but an earlier error keeps
  // precedence.
  if (::close(fd) != 0 && !error) error = systemError("cannot write " + temp);
  if (error) return error;
  // The one step that changes the installed program, and it is atomic.
  if (::rename(temp.c_str(), settings_.programPath.c_str()) != 0) {
    return systemError("cannot replace " + settings_.programPath);
  }
  // The temporary name no longer exists after the rename, so there is nothing left to remove.
  cleanup.release();
  // Syncing the folder makes the rename itself last through a power loss. Failure here is ignored
  // because the new program is already in place.
  int dir = ::open(program.parent_path().empty() ? "." : program.parent_path().c_str(), O_RDONLY | O_DIRECTORY);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return std::nullopt;
}

std::optional<std::string> Updater::installPackage(const UpdateOffer& offer) {
  // mkdtemp fills in the name and creates the folder for this user alone.
  std::string dir = (fs::temp_directory_path() / "veltrane-update-XXXXXX").string();
  if (!::mkdtemp(dir.data())) return systemError("cannot create a download folder");
  std::string file = dir + "/update.deb";
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  std::optional<std::string> error;
  if (fd < 0) {
    error = systemError("cannot create " + file);
  } else {
    error = downloadVerified(offer, fd, file);
    ::close(fd);
  }
  if (!error) {
    // argv holds pointers into these strings, so args must stay unchanged from here until the
    // spawn.
    std::vector<std::string> args = settings_.packageInstaller;
    args.push_back(file);
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    log("installing the package with " + args.front());
    pid_t pid = 0;
    // Searches PATH for the program, and returns the error number instead of setting errno, hence
    // strerror(spawned) below.
    int spawned = ::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
    int status = 0;
    if (spawned != 0) {
      error = "cannot start " + args.front() + ": " + std::strerror(spawned);
    } else {
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      // An installer ended by a signal has no exit status and is reported as -1.
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        error = "the installation was refused or failed (" + args.front() + " ended with status " +
                std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ")";
      }
    }
  }
  ::unlink(file.c_str());
  ::rmdir(dir.c_str());
  // The installer has been waited for by now, so the package could be removed on success and
  // failure alike.
  return error;
}

}  // namespace vcc::shell
