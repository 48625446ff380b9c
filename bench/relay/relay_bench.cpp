// Relay throughput and per-line delay on loopback, beside a floor measured in
// the same run: the same stream read by libcurl with nothing done per byte.
// Prints figures; asserts nothing.
#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "commands/sse/relay.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kFirstPort = 9250;
constexpr int kLastPort = 9299;
constexpr int kThroughputLines = 200000;
// At a pause of at least 500 µs after each line, a paced stream takes a second or more.
constexpr int kDelayLines = 2000;

// Sender and receiver run in one process and read the same steady clock, so their timestamps can
// be subtracted directly.
long long nowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// One connection at a time; each gets the stream `writeBody` produces.
class Server {
 public:
  // Takes the first port in the range that can be bound. The socket already listens when the
  // constructor returns, so a client may connect before the serving thread reaches accept.
  explicit Server(bool paced) : paced_(paced) {
    for (port_ = kFirstPort; port_ <= kLastPort; ++port_) {
      fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in addr{};
      addr.sin_family = AF_INET;
      addr.sin_port = htons(static_cast<uint16_t>(port_));
      addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if (bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && listen(fd_, 4) == 0) break;
      close(fd_);
      fd_ = -1;
    }
    if (fd_ < 0) throw std::runtime_error("no free port in 9250-9299");
  }
  ~Server() { close(fd_); }

  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/stream"; }

  // Serves exactly one request on a thread.
  std::thread serveOnce() {
    // The thread uses this object's socket and mode, so it must be joined before the server is
    // destroyed.
    return std::thread([this] {
      const int c = accept(fd_, nullptr, nullptr);
      const int one = 1;
      // Without this the kernel could hold back short lines to merge them, and the delay figures
      // would measure that wait.
      setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      char request[4096];
      (void)!recv(c, request, sizeof request, 0);
      // No length is announced; the client learns that the body has ended when the connection is
      // closed below.
      sendAll(c, "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nConnection: close\r\n\r\n");
      if (paced_) {
        for (int i = 0; i < kDelayLines; ++i) {
          sendAll(c, "data: {\"sentNs\":" + std::to_string(nowNs()) + "}\n");
          std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
      } else {
        std::string batch;
        for (int i = 0; i < kThroughputLines; ++i) {
          batch += "data: {\"type\":\"chunk\",\"text\":\"line " + std::to_string(i) + " of the answer\"}\n";
          // Lines go out in blocks of about 60 kB, which keeps the number of send calls small
          // beside the number of lines.
          if (batch.size() > 60000) {
            sendAll(c, batch);
            batch.clear();
          }
        }
        sendAll(c, batch);
      }
      close(c);
    });
  }

 private:
  // send may accept only part of the data, so the loop continues from where it stopped.
  // MSG_NOSIGNAL turns a vanished client into an error return instead of a SIGPIPE that would end
  // the benchmark.
  static void sendAll(int fd, const std::string& s) {
    for (std::size_t at = 0; at < s.size();) {
      const ssize_t n = send(fd, s.data() + at, s.size() - at, MSG_NOSIGNAL);
      if (n <= 0) return;
      at += static_cast<std::size_t>(n);
    }
  }
  bool paced_;
  int port_ = 0;
  int fd_ = -1;
};

// Stands in for the shell's event sink and counts what relayStream emits. The calls arrive on the
// thread that runs relayStream, so the fields need no lock and may be read once it has returned.
struct CountingSink : vcc::shell::EventSink {
  long lines = 0;
  std::vector<long long> delaysNs;
  bool timed = false;
  void emit(std::string_view, vcc::shell::Json payload) override {
    // The closing sse-done event carries null and must not count as a line.
    if (payload.is_null()) return;
    ++lines;
    if (timed) {
      // The relayed line is itself JSON text inside the payload, so it is parsed a second time to
      // reach the send time.
      const auto sent = vcc::shell::Json::parse(payload["data"].get<std::string>())["sentNs"].get<long long>();
      delaysNs.push_back(nowNs() - sent);
    }
  }
};

// curl's write callback. It must return the full byte count, because any other value makes curl
// abort the transfer.
std::size_t countNewlines(char* data, std::size_t size, std::size_t count, void* user) {
  auto& state = *static_cast<std::pair<long, std::vector<long long>*>*>(user);
  const std::string_view chunk(data, size * count);
  // One arrival time serves all the lines of a chunk, as they reached the program together.
  const long long at = nowNs();
  for (std::size_t pos = 0; (pos = chunk.find('\n', pos)) != std::string_view::npos; ++pos) {
    ++state.first;
    if (state.second) {
      // The timestamp sits just before the line's closing "}\n".
      const auto start = chunk.rfind(':', pos);
      // With the colour-free tail `:123}` and the colon at 10, the line feed is at 15, and 15 - 10
      // - 2 = 3 characters leave just the digits.
      state.second->push_back(at - std::stoll(std::string(chunk.substr(start + 1, pos - start - 2))));
    }
  }
  return size * count;
}

// The floor: libcurl reading the stream, counting line feeds.
std::pair<long, std::vector<long long>> readWithCurl(const std::string& url, bool timed) {
  std::vector<long long> delays;
  // The null pointer switches timing off, so the throughput run does nothing but count.
  std::pair<long, std::vector<long long>*> state{0, timed ? &delays : nullptr};
  CURL* curl = curl_easy_init();
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, countNewlines);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &state);
  curl_easy_perform(curl);
  curl_easy_cleanup(curl);
  return {state.first, delays};
}

// Takes a copy to sort, leaving the caller's order alone. With 2000 values, p = 0.99 picks index
// 1980; p = 1.0 would give 2000 and is clamped to 1999, the maximum. Nanoseconds become
// microseconds.
double percentileUs(std::vector<long long> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(p * v.size()))] / 1000.0;
}

}  // namespace

int main() {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  const std::atomic<bool> abort{false};

  Server bulk(false);
  // Each serveOnce answers a single request, so every reader below gets its own call and is joined
  // before the next one starts.
  auto t = bulk.serveOnce();
  auto start = Clock::now();
  const auto floorLines = readWithCurl(bulk.url(), false).first;
  const double floorSeconds = std::chrono::duration<double>(Clock::now() - start).count();
  t.join();

  CountingSink sink;
  t = bulk.serveOnce();
  start = Clock::now();
  // Without a JSON body relayStream sends a GET, as the floor does, so both read the same stream.
  vcc::commands::sse::relayStream({bulk.url(), std::nullopt, "", "bench"}, sink, abort);
  const double relaySeconds = std::chrono::duration<double>(Clock::now() - start).count();
  t.join();

  std::printf("throughput  floor (curl): %10.0f lines/s (%ld lines)\n", floorLines / floorSeconds, floorLines);
  std::printf("throughput  relay:        %10.0f lines/s (%ld lines)  = %.2fx floor (target >= 0.8x)\n",
              sink.lines / relaySeconds, sink.lines, (sink.lines / relaySeconds) / (floorLines / floorSeconds));

  Server paced(true);
  t = paced.serveOnce();
  const auto floorDelays = readWithCurl(paced.url(), true).second;
  t.join();
  CountingSink timedSink;
  timedSink.timed = true;
  t = paced.serveOnce();
  vcc::commands::sse::relayStream({paced.url(), std::nullopt, "", "bench"}, timedSink, abort);
  t.join();

  for (const auto& [name, delays] : {std::pair{"floor (curl)", floorDelays}, std::pair{"relay", timedSink.delaysNs}})
    std::printf("line delay  %-13s p50 %7.1f us  p99 %7.1f us  max %7.1f us  (%zu lines; target p99 < 2000 us)\n",
                name, percentileUs(delays, 0.5), percentileUs(delays, 0.99), percentileUs(delays, 1.0),
                delays.size());
  std::printf("(relay delay is measured to the host's emit call; delivery into the page is the shell's part)\n");
  return 0;
}
