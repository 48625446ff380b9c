// Messages the page's script sends to the host: JSON text, checked here
// before anything acts on it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "shell/shell.h"

namespace vcc::shell {

struct InvokeMessage {
  std::string name;
  Json args;  // always an object
};
struct ListenMessage {
  std::string event;
};
struct EmitMessage {
  std::string event;
  Json payload;
};
// The page's script has loaded: events may be delivered from now on.
struct ReadyMessage {};

using BridgeMessage = std::variant<InvokeMessage, ListenMessage, EmitMessage, ReadyMessage>;

struct DecodedMessage {
  std::optional<BridgeMessage> message;
  std::string error;  // set when message is empty
};

// Bounds that keep a hostile or broken page from stalling or overflowing the
// host: command arguments are small records, the largest a move tree.
inline constexpr std::size_t kMaxMessageBytes = 1024 * 1024;
inline constexpr std::size_t kMaxMessageDepth = 128;

DecodedMessage decodeBridgeMessage(std::string_view text);

}  // namespace vcc::shell
