/*
 * Makes signed test releases and serves them over loopback HTTP. SigningKey runs the minisign
 * command for a fresh key pair and for each signature, passing data through files in its folder.
 * DownloadSite answers GET requests from a route table that the test thread fills and the server's
 * threads read, both under one mutex. The text helpers open files in binary mode, so artifacts and
 * signatures keep their exact bytes.
 */
#include "release_kit.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace vcc::testing_support {

namespace fs = std::filesystem;

std::string readText(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void writeText(const fs::path& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << text;
}

// Three bytes become four characters, and a rest of one or two bytes is padded: "M" gives "TQ=="
// and "Ma" gives "TWE=". Empty input gives an empty string.
std::string base64Of(const std::string& bytes) {
  static const char* table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  // Adding to i rather than subtracting from size() keeps the unsigned test from wrapping on
  // inputs under two bytes.
  for (; i + 2 < bytes.size(); i += 3) {
    // The casts matter where char is signed: a byte of 0x80 or more would sign-extend and
    // overwrite its neighbours' bits.
    unsigned n = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                 static_cast<unsigned char>(bytes[i + 2]);
    for (int shift : {18, 12, 6, 0}) out += table[(n >> shift) & 63];
  }
  if (i + 1 == bytes.size()) {
    unsigned n = static_cast<unsigned char>(bytes[i]) << 16;
    out += table[(n >> 18) & 63];
    out += table[(n >> 12) & 63];
    out += "==";
  } else if (i + 2 == bytes.size()) {
    unsigned n = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
    out += table[(n >> 18) & 63];
    out += table[(n >> 12) & 63];
    out += table[(n >> 6) & 63];
    out += '=';
  }
  return out;
}

TempDir::TempDir() {
  // mkdtemp replaces the X's in place, so it needs a writable string, which then holds the real
  // folder name.
  std::string tmpl = (fs::temp_directory_path() / "vcc-updater-test-XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // A test may have taken the folder's write permission away, and its entries could then not be
  // deleted. The error_code overloads keep the destructor from throwing.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(path_, ignored);
}

namespace {

void run(const std::string& command) {
  if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) throw std::runtime_error("failed: " + command);
}

// Quotes one shell word. A single quote cannot appear inside single quotes, so it closes the word,
// adds an escaped quote and reopens: it's becomes 'it'\''s'.
std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace

SigningKey::SigningKey(const fs::path& dir) : dir_(dir), pub_(dir / "minisign.pub"), sec_(dir / "minisign.key") {
  fs::create_directories(dir);
  // -W makes a key without a password, so neither this call nor sign() stops at a prompt.
  run("minisign -G -f -W -p " + quoted(pub_) + " -s " + quoted(sec_));
}

// Each call overwrites the same two files in dir_, so calls on one key must not overlap.
std::string SigningKey::sign(const std::string& data, const std::string& trustedComment, bool legacy) const {
  fs::path file = dir_ / "to-sign";
  writeText(file, data);
  fs::path sig = dir_ / "to-sign.minisig";
  run(std::string("minisign -S ") + (legacy ? "-l " : "") + "-s " + quoted(sec_) + " -m " + quoted(file) +
      " -x " + quoted(sig) + " -t " + quoted(trustedComment));
  return readText(sig);
}

DownloadSite::DownloadSite() {
  server_.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
    Route route;
    {
      // The route is copied out under the lock and run after its release, so building a reply does
      // not hold up serve().
      std::lock_guard lock(mutex_);
      auto it = routes_.find(req.path);
      if (it != routes_.end()) route = it->second;
    }
    if (route) {
      route(res);
    } else {
      res.status = 404;
      res.set_content("Not found", "text/plain");
    }
  });
  // Binding before the thread starts fixes the port that url() needs.
  port_ = server_.bind_to_any_port("127.0.0.1");
  thread_ = std::thread([this] { server_.listen_after_bind(); });
  while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

DownloadSite::~DownloadSite() {
  // stop() makes listen_after_bind() return; without it join() would wait forever.
  server_.stop();
  thread_.join();
}

void DownloadSite::serve(const std::string& path, std::string body, std::string type) {
  std::lock_guard lock(mutex_);
  routes_[path] = [body = std::move(body), type = std::move(type)](httplib::Response& res) {
    res.set_content(body, type.c_str());
  };
}

void DownloadSite::serveCut(const std::string& path, std::string body, std::size_t sent) {
  std::lock_guard lock(mutex_);
  routes_[path] = [body = std::move(body), sent](httplib::Response& res) {
    // The announced length is the whole body, while the provider gives up once offset reaches
    // sent. The provider runs after the route has returned, so it owns its own copy of body. sent
    // must not exceed body.size().
    res.set_content_provider(body.size(), "application/octet-stream",
                             [body, sent](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                               if (offset >= sent) return false;  // hang up early
                               sink.write(body.data() + offset, sent - offset);
                               return true;
                             });
  };
}

std::string DownloadSite::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::string unreachableUrl() {
  // A port that was free a moment ago and that nobody listens on.
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // The zeroed port asks the kernel for a free one, which getsockname then reads back.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/downloads/latest.json";
}

}  // namespace vcc::testing_support
