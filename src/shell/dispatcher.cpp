/*
 * Finds the handler for a command name and makes sure its caller is answered once. A ':' in the
 * name selects the services table, otherwise the program's own commands are searched. The reply is
 * wrapped in a shared object that the handler's callback keeps alive, so the answer may come later
 * and from another thread.
 */
#include "shell/dispatcher.h"

#include <atomic>
#include <exception>
#include <memory>

namespace vcc::shell {

namespace {

// Long names come back shortened: a page bug must not echo megabytes.
std::string shown(std::string_view name) {
  constexpr std::size_t kMax = 80;
  return name.size() <= kMax ? std::string(name) : std::string(name.substr(0, kMax)) + "...";
}

// The first answer() wins through the atomic exchange, even when two threads answer together. When
// the last copy of the handler's callback is gone without an answer, the destructor sends a
// failure.
class OnceReply {
 public:
  OnceReply(std::string name, Reply reply) : name_(std::move(name)), reply_(std::move(reply)) {}
  ~OnceReply() {
    if (!answered_.exchange(true)) reply_(CommandResult::failure("command " + shown(name_) + " ended without an answer"));
  }
  void answer(CommandResult result) {
    if (!answered_.exchange(true)) reply_(std::move(result));
  }

 private:
  std::string name_;
  Reply reply_;
  std::atomic<bool> answered_{false};
};

}  // namespace

std::string unrecognisedCommandMessage(std::string_view name) {
  return "unrecognised command: " + shown(name);
}

std::string refusedCommandMessage(std::string_view name) {
  return "command " + shown(name) + " is not allowed by the permissions of window \"main\"";
}

Dispatcher::Dispatcher(CommandTable own, CommandTable services)
    : own_(std::move(own)), services_(std::move(services)) {}

void Dispatcher::dispatch(const std::string& name, const Json& args, Reply reply) const {
  const bool isService = name.find(':') != std::string::npos;
  const CommandTable& table = isService ? services_ : own_;
  auto it = table.find(name);
  if (it == table.end()) {
    reply(CommandResult::failure(isService ? refusedCommandMessage(name) : unrecognisedCommandMessage(name)));
    return;
  }
  auto once = std::make_shared<OnceReply>(name, std::move(reply));
  try {
    it->second(args, [once](CommandResult result) { once->answer(std::move(result)); });
  } catch (const std::exception& e) {
    // Has no effect if the handler had already answered before it threw.
    once->answer(CommandResult::failure(e.what()));
  } catch (...) {
    once->answer(CommandResult::failure("command " + shown(name) + " failed"));
  }
}

}  // namespace vcc::shell
