/*
 * Implements a small blocking HTTP server on loopback: an acceptor thread polls for connections
 * and gives each one a thread that reads the request, records it, runs the scripted response and
 * closes the socket. The recorded requests are shared between these threads and the test under a
 * mutex. Destruction waits for the running responses, so a response callback has to return by
 * itself.
 */
#include "commands/scripted_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace vcc::testing_support {

namespace {
constexpr int kFirstPort = 9200;
constexpr int kLastPort = 9299;

int bindLoopback(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}
}  // namespace

// Reads the head up to the blank line, then as many body bytes as Content-Length states, or none
// without that header. A closed or failed connection leaves whatever has arrived so far.
void ServerConnection::readRequest() {
  char buffer[4096];
  std::size_t headEnd;
  while ((headEnd = request_.find("\r\n\r\n")) == std::string::npos) {
    const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
    if (n <= 0) return;
    request_.append(buffer, static_cast<std::size_t>(n));
  }
  std::size_t length = 0;
  const auto at = request_.find("Content-Length: ");
  // The header name with its colon and space is 16 characters long; a match beyond headEnd would
  // be body text and is ignored.
  if (at != std::string::npos && at < headEnd) length = std::stoul(request_.substr(at + 16));
  while (request_.size() < headEnd + 4 + length) {
    const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
    if (n <= 0) return;
    request_.append(buffer, static_cast<std::size_t>(n));
  }
}

void ServerConnection::write(std::string_view bytes) {
  while (!bytes.empty()) {
    // A send may take only part of the bytes, hence the loop. MSG_NOSIGNAL keeps a client that has
    // hung up from killing the test process with SIGPIPE.
    const ssize_t n = send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(3));
}

ScriptedHttpServer::ScriptedHttpServer(std::function<void(ServerConnection&)> respond)
    : respond_(std::move(respond)) {
  for (int port = kFirstPort; port <= kLastPort && listenFd_ < 0; ++port) {
    listenFd_ = bindLoopback(port);
    if (listenFd_ >= 0 && listen(listenFd_, 128) != 0) {
      close(listenFd_);
      listenFd_ = -1;
    }
    port_ = port;
  }
  if (listenFd_ < 0) throw std::runtime_error("no free port in 9200-9299");
  // Started last, since the loop uses the listening socket.
  acceptor_ = std::thread([this] { acceptLoop(); });
}

ScriptedHttpServer::~ScriptedHttpServer() {
  stopping_ = true;
  // The acceptor is joined first because it appends to connections_, which must not grow while it
  // is walked.
  acceptor_.join();
  for (auto& t : connections_) t.join();
  close(listenFd_);
}

std::string ScriptedHttpServer::url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

std::vector<std::string> ScriptedHttpServer::requests() {
  std::lock_guard lock(mutex_);
  return requests_;
}

void ScriptedHttpServer::acceptLoop() {
  pollfd p{listenFd_, POLLIN, 0};
  while (!stopping_) {
    // The 20 ms timeout lets the loop notice stopping_ even when no client connects.
    if (poll(&p, 1, 20) <= 0) continue;
    const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    const int one = 1;
    // Without this, small writes could be held back and merged, losing the chunk borders the tests
    // choose.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    connections_.emplace_back([this, fd] {
      ServerConnection connection(fd);
      connection.readRequest();
      {
        std::lock_guard lock(mutex_);
        // Recorded before responding, so a client that has its response will find its request in
        // the list.
        requests_.push_back(connection.request());
      }
      respond_(connection);
      close(fd);
    });
  }
}

int unusedPort() {
  // Searches from the top while servers take ports from the bottom, which keeps the two apart.
  for (int port = kLastPort; port >= kFirstPort; --port) {
    const int fd = bindLoopback(port);
    if (fd >= 0) {
      close(fd);  // bound but never listening: connections are refused
      return port;
    }
  }
  throw std::runtime_error("no free port in 9200-9299");
}

}  // namespace vcc::testing_support
