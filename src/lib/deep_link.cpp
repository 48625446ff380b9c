/*
 * Turns a payload into links and hands each to the page as one of two events. Router keeps links
 * whose event has no listener yet in waiting_; the first onListen() for that event flushes them,
 * and later links go straight out. One mutex covers both paths, so a new link cannot overtake
 * waiting ones.
 */
#include "lib/deep_link.h"

#include <algorithm>

#include "commands/sse/utf8_stream_decoder.h"

namespace vcc::deep_link {

using shell::Json;

std::vector<std::string> linksOfPayload(std::string_view payload) {
  if (payload.size() >= 2 && payload.front() == '[' && payload.back() == ']') {
    const Json parsed = Json::parse(payload, nullptr, /*allow_exceptions=*/false);
    // A mixed array such as ["a",1] fails this test and is treated as one link; an empty array
    // gives none.
    if (parsed.is_array() && std::all_of(parsed.begin(), parsed.end(), [](const Json& j) { return j.is_string(); }))
      return parsed.get<std::vector<std::string>>();
  }
  while (!payload.empty() && payload.front() == '"') payload.remove_prefix(1);
  while (!payload.empty() && payload.back() == '"') payload.remove_suffix(1);
  return {std::string(payload)};
}

std::string_view eventForLink(std::string_view link) {
  for (std::string_view prefix : {"orvalis://auth?", "orvalis://auth-link?"})
    if (link.substr(0, prefix.size()) == prefix) return kAuthEvent;
  return kAnalyzeEvent;
}

std::string payloadOfLink(std::string_view link) {
  // dump() throws on invalid UTF-8, hence the lossy decoding first.
  return Json::array({commands::sse::decodeUtf8Lossy(link)}).dump();
}

void Router::routePayload(std::string_view payload) {
  // Links come from outside (command line, other processes): make them valid text.
  const auto links = linksOfPayload(commands::sse::decodeUtf8Lossy(payload));
  std::lock_guard lock(mutex_);
  for (const auto& link : links) {
    // The view refers to a constant, so waiting_ can store it.
    const auto event = eventForLink(link);
    if (heard_.count(event))
      events_.emit(event, Json(link));
    else
      waiting_.emplace_back(event, link);
  }
}

void Router::onListen(std::string_view eventName) {
  if (eventName != kAuthEvent && eventName != kAnalyzeEvent) return;
  std::lock_guard lock(mutex_);
  if (!heard_.insert(std::string(eventName)).second) return;
  // Moves this event's links to the back, with both groups keeping their arrival order.
  const auto ready = std::stable_partition(waiting_.begin(), waiting_.end(),
                                           [&](const auto& w) { return w.first != eventName; });
  for (auto it = ready; it != waiting_.end(); ++it) events_.emit(it->first, Json(it->second));
  waiting_.erase(ready, waiting_.end());
}

}  // namespace vcc::deep_link
