// Fetches one server-sent event stream and relays its data lines as events.
#pragma once

#include <atomic>
#include <optional>
#include <string>

#include "shell/shell.h"

namespace vcc::commands::sse {

struct StreamRequest {
  std::string url;
  std::optional<std::string> jsonBody;  // present: POST with this body; absent: GET
  std::string token;
  std::string jobId;
};

// Blocks until the stream ends; run it off the main loop. Emits
// sse-event-<jobId> per data line and sse-done-<jobId> at a normal end, or
// sse-error-<jobId> on an error status. `abort` ends the transfer early (the
// program is shutting down); the result then is a stream error.
shell::CommandResult relayStream(const StreamRequest& request, shell::EventSink& events,
                                 const std::atomic<bool>& abort);

}  // namespace vcc::commands::sse
