// Checks a command's JSON arguments and names the first problem for the page.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "shell/shell.h"

namespace vcc::commands {

class ArgumentReader {
 public:
  ArgumentReader(std::string_view command, const shell::Json& args);

  // The string argument `key`; a missing or non-string value records an error
  // and yields an empty string.
  std::string text(const char* key);

  // The first problem found, if any: "invalid args for <command>: …".
  const std::optional<std::string>& error() const { return error_; }

 private:
  void fail(std::string_view problem);

  std::string_view command_;
  const shell::Json& args_;
  std::optional<std::string> error_;
};

}  // namespace vcc::commands
