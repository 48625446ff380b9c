// Routing of app links (orvalis://…) to the page's two deep-link events.
#pragma once

#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/shell.h"

namespace vcc::deep_link {

inline constexpr std::string_view kAuthEvent = "deep-link-auth";
inline constexpr std::string_view kAnalyzeEvent = "deep-link-analyze";

// The links of one new-link payload: the elements of a bracketed JSON array of
// strings, otherwise the whole payload with its leading and trailing double
// quotes removed.
std::vector<std::string> linksOfPayload(std::string_view payload);

// kAuthEvent for links starting exactly with orvalis://auth? or
// orvalis://auth-link?, kAnalyzeEvent for everything else.
std::string_view eventForLink(std::string_view link);

// The payload that announces one link (a JSON array holding it).
std::string payloadOfLink(std::string_view link);

// Emits each link's event once the page listens for it. A link that arrives
// earlier (above all the one the program was started with) is kept until then,
// so it is not announced into a page that cannot hear it yet.
class Router {
 public:
  explicit Router(shell::EventSink& events) : events_(events) {}

  // Any thread.
  void routePayload(std::string_view payload);

  // Tell the router that the page registered a listener for `eventName`.
  void onListen(std::string_view eventName);

 private:
  shell::EventSink& events_;
  std::mutex mutex_;
  std::set<std::string, std::less<>> heard_;
  std::vector<std::pair<std::string_view, std::string>> waiting_;  // (event, link)
};

}  // namespace vcc::deep_link
