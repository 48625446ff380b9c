#include <optional>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "shell/dispatcher.h"

using vcc::shell::CommandResult;
using vcc::shell::CommandTable;
using vcc::shell::Dispatcher;
using vcc::shell::Json;
using vcc::shell::Reply;

namespace {

struct Answers {
  std::vector<CommandResult> got;
  Reply reply() {
    return [this](CommandResult r) { got.push_back(std::move(r)); };
  }
};

CommandTable ownCommands(std::optional<Reply>* kept = nullptr) {
  CommandTable table;
  for (auto name : {"stream_get", "stream_analysis", "open_pgn_file", "open_image_file"}) {
    table[name] = [name = std::string(name)](const Json& args, Reply reply) {
      reply(CommandResult::success(Json{{"command", name}, {"args", args}}));
    };
  }
  table["twice"] = [](const Json&, Reply reply) {
    reply(CommandResult::success(1));
    reply(CommandResult::success(2));
  };
  table["throws"] = [](const Json&, Reply) { throw std::runtime_error("Failed to read file: boom"); };
  table["forgets"] = [](const Json&, Reply) {};
  table["later"] = [kept](const Json&, Reply reply) { *kept = std::move(reply); };
  return table;
}

CommandTable services() {
  CommandTable table;
  table["app:version"] = [](const Json&, Reply reply) { reply(CommandResult::success("0.2.94")); };
  return table;
}

}  // namespace

TEST(Dispatcher, OwnCommandsMatchByExactName) {
  Dispatcher dispatcher(ownCommands(), services());
  for (auto name : {"stream_get", "stream_analysis", "open_pgn_file", "open_image_file"}) {
    Answers answers;
    dispatcher.dispatch(name, Json{{"jobId", "j"}}, answers.reply());
    ASSERT_EQ(answers.got.size(), 1u) << name;
    EXPECT_TRUE(answers.got[0].ok);
    EXPECT_EQ(answers.got[0].value, (Json{{"command", name}, {"args", {{"jobId", "j"}}}}));
  }
  for (auto name : {"Stream_get", "stream_get ", "streamGet", "stream", "", "plugin|stream_get"}) {
    Answers answers;
    dispatcher.dispatch(name, Json::object(), answers.reply());
    ASSERT_EQ(answers.got.size(), 1u) << name;
    EXPECT_FALSE(answers.got[0].ok);
    EXPECT_EQ(answers.got[0].error, "unrecognised command: " + std::string(name));
  }
}

TEST(Dispatcher, ShellServicesOutsideThePermissionSetAreRefused) {
  Dispatcher dispatcher(ownCommands(), services());
  Answers version;
  dispatcher.dispatch("app:version", Json::object(), version.reply());
  ASSERT_EQ(version.got.size(), 1u);
  EXPECT_EQ(version.got[0].value, "0.2.94");

  for (auto name : {"window:set_size", "fs:read_file", "deep-link:register", "app:Version"}) {
    Answers answers;
    dispatcher.dispatch(name, Json::object(), answers.reply());
    ASSERT_EQ(answers.got.size(), 1u);
    EXPECT_FALSE(answers.got[0].ok);
    EXPECT_EQ(answers.got[0].error,
              "command " + std::string(name) + " is not allowed by the permissions of window \"main\"");
  }
}

TEST(Dispatcher, EachInvocationIsAnsweredExactlyOnce) {
  std::optional<Reply> kept;
  Dispatcher dispatcher(ownCommands(&kept), services());

  Answers twice;
  dispatcher.dispatch("twice", Json::object(), twice.reply());
  ASSERT_EQ(twice.got.size(), 1u);
  EXPECT_EQ(twice.got[0].value, 1);

  Answers thrown;
  dispatcher.dispatch("throws", Json::object(), thrown.reply());
  ASSERT_EQ(thrown.got.size(), 1u);
  EXPECT_EQ(thrown.got[0].error, "Failed to read file: boom");

  Answers forgotten;
  dispatcher.dispatch("forgets", Json::object(), forgotten.reply());
  ASSERT_EQ(forgotten.got.size(), 1u);
  EXPECT_FALSE(forgotten.got[0].ok);
  EXPECT_EQ(forgotten.got[0].error, "command forgets ended without an answer");

  // A reply kept for later answers only when used.
  Answers later;
  dispatcher.dispatch("later", Json::object(), later.reply());
  EXPECT_TRUE(later.got.empty());
  (*kept)(CommandResult::failure("HTTP 503"));
  kept.reset();
  ASSERT_EQ(later.got.size(), 1u);
  EXPECT_EQ(later.got[0].error, "HTTP 503");
}

TEST(Dispatcher, LongUnknownNamesAreShortenedInTheMessage) {
  Dispatcher dispatcher(ownCommands(), services());
  Answers answers;
  dispatcher.dispatch(std::string(5'000'000, 'x'), Json::object(), answers.reply());
  ASSERT_EQ(answers.got.size(), 1u);
  EXPECT_LT(answers.got[0].error.size(), 120u);
  EXPECT_EQ(answers.got[0].error.rfind("unrecognised command: xxx", 0), 0u);
}
