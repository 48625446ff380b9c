// Test releases signed by the real minisign tool with keys made per test,
// and a loopback download site serving them.
#pragma once

#include <httplib.h>

#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace vcc::testing_support {

std::string readText(const std::filesystem::path& path);
void writeText(const std::filesystem::path& path, const std::string& text);
std::string base64Of(const std::string& bytes);

// A fresh folder, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A minisign key pair made with `minisign -G`.
class SigningKey {
 public:
  explicit SigningKey(const std::filesystem::path& dir);
  // The public-key file's text.
  std::string publicKeyFile() const { return readText(pub_); }
  // The .minisig text for `data`, legacy (Ed25519 over the file) or prehashed.
  std::string sign(const std::string& data, const std::string& trustedComment, bool legacy = false) const;

 private:
  std::filesystem::path dir_, pub_, sec_;
};

// Serves GET routes on 127.0.0.1 from its own thread; serving a path again
// replaces what it served.
class DownloadSite {
 public:
  DownloadSite();
  ~DownloadSite();
  void serve(const std::string& path, std::string body, std::string type = "application/octet-stream");
  // Announces all of `body` but sends only its first `sent` bytes, then hangs up.
  void serveCut(const std::string& path, std::string body, std::size_t sent);
  std::string url(const std::string& path) const;

 private:
  using Route = std::function<void(httplib::Response&)>;
  httplib::Server server_;
  std::mutex mutex_;
  std::map<std::string, Route> routes_;
  int port_ = 0;
  std::thread thread_;
};

// An address on this machine where nothing answers.
std::string unreachableUrl();

}  // namespace vcc::testing_support
