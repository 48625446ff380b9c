/*
 * Passes a payload between two processes of one user over a Unix stream socket. handOff connects,
 * sends the payload, closes its sending side to mark the end and waits for a one-byte
 * acknowledgement. On the other side, LinkServer::start binds the path and the constructor starts
 * a thread, in which serve polls the listening socket and a wake pipe, and serveOne reads a
 * connection to its end, calls the receiver and then acknowledges. Connections are handled one
 * after another, and the destructor ends the thread through the pipe before it closes the
 * descriptors.
 */
#include "lib/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace vcc::single_instance {

namespace {

constexpr char kAck = '\x06';
// A link can carry a whole game (…?pgn=…), up to what the system lets one argument hold (128 KiB),
// and JSON quoting may add to it; anything far larger is not one of ours.
constexpr std::size_t kMaxPayload = 1024 * 1024;
// Five seconds for each blocking send or receive, so that a silent peer cannot hold the server's
// single thread for good.
constexpr timeval kPeerTimeout{5, 0};

// lstat does not follow a symbolic link, so a link to a folder is refused. The mask rejects every
// group or other permission: 0700 passes, 0750 does not.
bool isPrivateDir(const std::string& dir) {
  struct stat st {};
  return lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() &&
         (st.st_mode & 077) == 0;
}

bool makeAddress(const std::string& path, sockaddr_un& addr) {
  addr = {};
  addr.sun_family = AF_UNIX;
  // The terminating NUL must fit too: with Linux's 108-byte sun_path, the longest accepted path
  // has 107 bytes.
  if (path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// A connected socket to `path`, or -1.
int connectTo(const std::string& path) {
  sockaddr_un addr;
  if (!makeAddress(path, addr)) return -1;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    // close() may change errno, and isStaleSocket needs the reason why connect failed.
    const int saved = errno;
    close(fd);
    errno = saved;
    return -1;
  }
  return fd;
}

bool peerIsThisUser(int fd) {
  ucred cred{};
  socklen_t length = sizeof cred;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) == 0 && cred.uid == getuid();
}

void setPeerTimeouts(int fd) {
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &kPeerTimeout, sizeof kPeerTimeout);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &kPeerTimeout, sizeof kPeerTimeout);
}

bool sendAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed peer into
    // an error instead of a SIGPIPE that would end the program.
    const ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// A socket file nobody accepts on is left from an instance that died.
bool isStaleSocket(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != getuid()) return false;
  const int fd = connectTo(path);
  if (fd >= 0) {
    close(fd);
    return false;
  }
  // Only a refused connection shows that nobody listens; after another error the file is left
  // alone.
  return errno == ECONNREFUSED;
}

}  // namespace

std::optional<std::string> socketPath(std::string_view name, std::string& error) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && runtime[0] == '/' && isPrivateDir(runtime))
    return std::string(runtime) + "/" + std::string(name) + ".sock";

  const std::string dir = "/tmp/" + std::string(name) + "-" + std::to_string(getuid());
  // A folder left by an earlier start is fine here; the check below decides whether it may be
  // used.
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    error = dir + ": " + std::strerror(errno);
    return std::nullopt;
  }
  if (!isPrivateDir(dir)) {
    error = dir + " is not a private folder of this user";
    return std::nullopt;
  }
  return dir + "/" + std::string(name) + ".sock";
}

bool handOff(const std::string& path, std::string_view payload) {
  const int fd = connectTo(path);
  if (fd < 0) return false;
  setPeerTimeouts(fd);
  bool taken = false;
  // Shutting down the sending side gives serveOne the end of input it reads up to, while the
  // answer can still come back.
  if (peerIsThisUser(fd) && sendAll(fd, payload) && shutdown(fd, SHUT_WR) == 0) {
    char answer = 0;
    ssize_t n;
    while ((n = recv(fd, &answer, 1, 0)) < 0 && errno == EINTR) {
    }
    taken = n == 1 && answer == kAck;
  }
  close(fd);
  return taken;
}

std::unique_ptr<LinkServer> LinkServer::start(const std::string& path, Receiver receive, std::string& error) {
  sockaddr_un addr;
  if (!makeAddress(path, addr)) {
    error = path + ": path too long for a socket";
    return nullptr;
  }
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error = std::string("socket: ") + std::strerror(errno);
    return nullptr;
  }
  auto bindTo = [&] { return bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0; };
  bool bound = bindTo();
  if (!bound && errno == EADDRINUSE && isStaleSocket(path)) {
    unlink(path.c_str());
    bound = bindTo();
  }
  int wake[2] = {-1, -1};
  // The mode is narrowed before listen, since connections are refused until then. The chain stops
  // at its first failure, so errno belongs to that step.
  if (!bound || chmod(path.c_str(), 0600) != 0 || listen(fd, 8) != 0 || pipe2(wake, O_CLOEXEC) != 0) {
    error = errno == EADDRINUSE ? path + ": another instance is listening"
                                : path + ": " + std::strerror(errno);
    // Without a successful bind the file may belong to a running instance and must stay.
    if (bound) unlink(path.c_str());
    close(fd);
    return nullptr;
  }
  return std::unique_ptr<LinkServer>(new LinkServer(path, fd, wake, std::move(receive)));
}

LinkServer::LinkServer(std::string path, int listenFd, int wakeFd[2], Receiver receive)
    : path_(std::move(path)),
      listenFd_(listenFd),
      wakeRead_(wakeFd[0]),
      wakeWrite_(wakeFd[1]),
      receive_(std::move(receive)) {
  struct stat st {};
  if (stat(path_.c_str(), &st) == 0) socketInode_ = st.st_ino;
  // The thread starts last because serve reads the fields set above.
  thread_ = std::thread([this] { serve(); });
}

// Waits for a connection being served to finish, so the receiver must not destroy the server: its
// thread would join itself.
LinkServer::~LinkServer() {
  const char stop = 1;
  while (write(wakeWrite_, &stop, 1) < 0 && errno == EINTR) {
  }
  thread_.join();
  // Only remove the socket if a later instance has not replaced it.
  struct stat st {};
  if (stat(path_.c_str(), &st) == 0 && st.st_ino == socketInode_) unlink(path_.c_str());
  close(listenFd_);
  close(wakeRead_);
  close(wakeWrite_);
}

void LinkServer::serve() {
  pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
  for (;;) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Checked before the listening socket, so a stop request wins over waiting connections.
    if (fds[1].revents) return;
    if (!(fds[0].revents & POLLIN)) continue;
    const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    serveOne(fd);
    close(fd);
  }
}

void LinkServer::serveOne(int fd) {
  if (!peerIsThisUser(fd)) return;
  setPeerTimeouts(fd);
  std::string payload;
  char buffer[4096];
  for (;;) {
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n == 0) break;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || payload.size() + static_cast<std::size_t>(n) > kMaxPayload) return;
    payload.append(buffer, static_cast<std::size_t>(n));
  }
  // An empty message is a later start probing whether this instance lives.
  if (payload.empty()) return;
  // The acknowledgement follows the receiver, so a true answer from handOff means that it has run.
  // A receiver that takes longer than the sender's five-second wait makes handOff return false.
  receive_(std::move(payload));
  sendAll(fd, std::string_view(&kAck, 1));
}

}  // namespace vcc::single_instance
