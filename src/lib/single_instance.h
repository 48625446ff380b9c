// Hands an app link from a new start to the instance already running for the
// same user, over a Unix socket that only that user can reach.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace vcc::single_instance {

// The socket's path: <name>.sock in $XDG_RUNTIME_DIR when that is a private
// folder of this user, else in /tmp/<name>-<uid>/ (created with mode 0700).
// Nullopt, with the reason in `error`, when no private folder is available.
std::optional<std::string> socketPath(std::string_view name, std::string& error);

// Gives `payload` (not empty) to the instance listening at `path`. True only
// when an instance of this same user received it.
bool handOff(const std::string& path, std::string_view payload);

// Receives payloads handed off by later starts.
class LinkServer {
 public:
  using Receiver = std::function<void(std::string payload)>;

  // Listens at `path`, replacing a stale socket left by an instance that
  // died. Nullptr, with the reason in `error`, when another instance is
  // already listening or the socket cannot be made. `receive` runs on the
  // server's own thread.
  static std::unique_ptr<LinkServer> start(const std::string& path, Receiver receive, std::string& error);

  ~LinkServer();  // stops listening and removes the socket
  LinkServer(const LinkServer&) = delete;
  LinkServer& operator=(const LinkServer&) = delete;

 private:
  LinkServer(std::string path, int listenFd, int wakeFd[2], Receiver receive);
  void serve();
  void serveOne(int fd);

  std::string path_;
  int listenFd_;
  int wakeRead_;
  int wakeWrite_;
  Receiver receive_;
  unsigned long socketInode_ = 0;
  std::thread thread_;
};

}  // namespace vcc::single_instance
