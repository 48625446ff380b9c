// Routes an invoke from the page: the program's own commands by exact name,
// the shell's services by their ':' names; everything else is answered with
// the shell's own message.
#pragma once

#include <string>
#include <string_view>

#include "shell/shell.h"

namespace vcc::shell {

std::string unrecognisedCommandMessage(std::string_view name);
std::string refusedCommandMessage(std::string_view name);

class Dispatcher {
 public:
  Dispatcher(CommandTable own, CommandTable services);

  // Runs the handler on the calling thread. `reply` receives exactly one
  // answer: a second one is dropped, a handler that throws answers with its
  // exception's text, and a handler that lets go of its reply unanswered
  // answers with an error.
  void dispatch(const std::string& name, const Json& args, Reply reply) const;

 private:
  CommandTable own_;
  CommandTable services_;
};

}  // namespace vcc::shell
