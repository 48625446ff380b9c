/*
 * Checks the table built by makeCommandTable: which command names it holds, and how the two relay
 * commands answer malformed arguments. The argument cases call handlers straight from the table,
 * with a RecordingSink to catch events. Every one of them is expected to fail before a request
 * starts, so no server is needed.
 */
#include <gtest/gtest.h>

#include "commands/commands.h"
#include "commands/recording_sink.h"

namespace vcc::commands {
namespace {

using shell::Json;

// Both overrides drop their callback, so a command that opened this dialog would get no answer
// from it.
class NoDialog : public shell::FileDialog {
  void pickFile(const std::vector<shell::FileFilter>&, std::function<void(std::optional<std::string>)>) override {}
  void pickSaveFile(const std::vector<shell::FileFilter>&, const std::string&,
                    std::function<void(std::optional<std::string>)>) override {}
};

TEST(CommandTable, HoldsExactlyTheHostCommands) {
  testing_support::RecordingSink sink;
  NoDialog dialog;
  std::vector<std::string> names;
  for (const auto& [name, handler] : makeCommandTable(sink, dialog)) names.push_back(name);
  // Vectors compare in order, so the table must iterate alphabetically and a new command belongs
  // at its sorted place here.
  EXPECT_EQ(names, (std::vector<std::string>{"open_image_file", "open_pgn_file", "save_pgn_file", "stream_analysis", "stream_get"}));
}

TEST(CommandTable, RelayArgumentsAreCheckedBeforeAnyRequest) {
  struct Case {
    const char* command;
    Json args;
    std::string error;
  };
  // The "job_id" case shows that names must match exactly: it counts as a missing `jobId`.
  const std::vector<Case> cases = {
      {"stream_get", Json{{"url", "http://x/"}, {"token", ""}}, "invalid args for stream_get: missing argument `jobId`"},
      {"stream_get", Json{{"url", 5}, {"token", ""}, {"jobId", "j"}},
       "invalid args for stream_get: argument `url` must be a string, not number"},
      {"stream_get", Json{{"url", "http://x/"}, {"token", nullptr}, {"jobId", "j"}},
       "invalid args for stream_get: argument `token` must be a string, not null"},
      {"stream_get", Json{{"url", "http://x/"}, {"token", ""}, {"job_id", "j"}},
       "invalid args for stream_get: missing argument `jobId`"},
      {"stream_analysis", Json{{"url", "http://x/"}, {"token", ""}, {"jobId", "j"}},
       "invalid args for stream_analysis: missing argument `body`"},
      {"stream_analysis", Json{{"url", "http://x/"}, {"body", Json{{"a", 1}}}, {"token", ""}, {"jobId", "j"}},
       "invalid args for stream_analysis: argument `body` must be a string, not object"},
      {"stream_analysis", Json::array(), "invalid args for stream_analysis: arguments must be a JSON object"},
  };
  testing_support::RecordingSink sink;
  NoDialog dialog;
  auto table = makeCommandTable(sink, dialog);
  for (const auto& c : cases) {
    // Stays empty unless the handler answers before it returns, which is what the assertion below
    // demands.
    std::optional<shell::CommandResult> answer;
    table.at(c.command)(c.args, [&](shell::CommandResult r) { answer = std::move(r); });
    ASSERT_TRUE(answer) << "answered at once: " << c.args.dump();
    EXPECT_FALSE(answer->ok);
    EXPECT_EQ(answer->error, c.error);
  }
  // One sink serves all cases, so a single stray event from any of them fails here.
  EXPECT_TRUE(sink.events().empty());
}

}  // namespace
}  // namespace vcc::commands
