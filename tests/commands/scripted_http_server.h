// A loopback HTTP server for relay tests that controls exactly which bytes
// each write carries, so tests decide where the network splits the stream.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace vcc::testing_support {

class ServerConnection {
 public:
  explicit ServerConnection(int fd) : fd_(fd) {}
  // The request head and body as received.
  const std::string& request() const { return request_; }
  // One write, then a pause so the client reads it as a chunk of its own.
  void write(std::string_view bytes);
  void readRequest();

 private:
  int fd_;
  std::string request_;
};

class ScriptedHttpServer {
 public:
  // `respond` runs on its own thread per connection; the connection closes
  // when it returns.
  explicit ScriptedHttpServer(std::function<void(ServerConnection&)> respond);
  ~ScriptedHttpServer();

  std::string url(std::string_view path = "/stream") const;
  // Requests received so far.
  std::vector<std::string> requests();

 private:
  void acceptLoop();

  std::function<void(ServerConnection&)> respond_;
  int listenFd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::vector<std::string> requests_;
  std::vector<std::thread> connections_;
  std::thread acceptor_;
};

// A port in 9200-9299 that nothing listens on.
int unusedPort();

}  // namespace vcc::testing_support
