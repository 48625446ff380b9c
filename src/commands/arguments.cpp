/*
 * Pulls string values out of a command's JSON arguments. Problems are stored, not returned, so a
 * caller reads all its arguments first and checks error() once before using them.
 */
#include "commands/arguments.h"

namespace vcc::commands {

ArgumentReader::ArgumentReader(std::string_view command, const shell::Json& args)
    : command_(command), args_(args) {
  if (!args_.is_object()) fail("arguments must be a JSON object");
}

std::string ArgumentReader::text(const char* key) {
  // The constructor has already recorded this problem.
  if (!args_.is_object()) return {};
  const auto found = args_.find(key);
  if (found == args_.end()) {
    fail(std::string("missing argument `") + key + "`");
    return {};
  }
  if (!found->is_string()) {
    fail(std::string("argument `") + key + "` must be a string, not " + found->type_name());
    return {};
  }
  return found->get<std::string>();
}

void ArgumentReader::fail(std::string_view problem) {
  if (!error_) error_ = "invalid args for " + std::string(command_) + ": " + std::string(problem);
}

}  // namespace vcc::commands
