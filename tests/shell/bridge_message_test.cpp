#include <gtest/gtest.h>

#include "shell/bridge_message.h"

using vcc::shell::decodeBridgeMessage;
using vcc::shell::Json;

TEST(BridgeMessage, DecodesEachKind) {
  auto invoke = decodeBridgeMessage(R"({"kind":"invoke","name":"stream_get","args":{"jobId":"j1","url":"u"}})");
  ASSERT_TRUE(invoke.message) << invoke.error;
  auto& call = std::get<vcc::shell::InvokeMessage>(*invoke.message);
  EXPECT_EQ(call.name, "stream_get");
  EXPECT_EQ(call.args, Json({{"jobId", "j1"}, {"url", "u"}}));

  for (auto text : {R"({"kind":"invoke","name":"open_pgn_file"})", R"({"kind":"invoke","name":"x","args":null})"}) {
    auto noArgs = decodeBridgeMessage(text);
    ASSERT_TRUE(noArgs.message) << text;
    EXPECT_EQ(std::get<vcc::shell::InvokeMessage>(*noArgs.message).args, Json::object());
  }

  auto listen = decodeBridgeMessage(R"({"kind":"listen","event":"sse-done-j1"})");
  ASSERT_TRUE(listen.message);
  EXPECT_EQ(std::get<vcc::shell::ListenMessage>(*listen.message).event, "sse-done-j1");

  auto emit = decodeBridgeMessage(R"({"kind":"emit","event":"e","payload":{"data":[1,"two",null]}})");
  ASSERT_TRUE(emit.message);
  auto& sent = std::get<vcc::shell::EmitMessage>(*emit.message);
  EXPECT_EQ(sent.event, "e");
  EXPECT_EQ(sent.payload, Json::parse(R"({"data":[1,"two",null]})"));
  auto bare = decodeBridgeMessage(R"({"kind":"emit","event":"e"})");
  ASSERT_TRUE(bare.message);
  EXPECT_TRUE(std::get<vcc::shell::EmitMessage>(*bare.message).payload.is_null());

  auto ready = decodeBridgeMessage(R"({"kind":"ready"})");
  ASSERT_TRUE(ready.message);
  EXPECT_TRUE(std::holds_alternative<vcc::shell::ReadyMessage>(*ready.message));
}

TEST(BridgeMessage, MalformedMessagesGetAClearError) {
  const std::pair<std::string, const char*> cases[] = {
      {"", "not JSON"},
      {"{\"kind\":", "not JSON"},
      {"invoke stream_get", "not JSON"},
      {"[\"invoke\"]", "expected an object"},
      {"\"invoke\"", "expected an object"},
      {"null", "expected an object"},
      {"{}", "missing \"kind\""},
      {R"({"kind":7})", "missing \"kind\""},
      {R"({"kind":"shout"})", "unknown kind"},
      {R"({"kind":"invoke"})", "needs a command \"name\""},
      {R"({"kind":"invoke","name":""})", "needs a command \"name\""},
      {R"({"kind":"invoke","name":42})", "needs a command \"name\""},
      {R"({"kind":"invoke","name":"x","args":[1]})", "\"args\" must be an object"},
      {R"({"kind":"invoke","name":"x","args":"a=1"})", "\"args\" must be an object"},
      {R"({"kind":"listen"})", "needs an \"event\""},
      {R"({"kind":"emit","event":{}})", "needs an \"event\""},
      {R"({"kind":"listen","event":"bad name"})", "invalid event name"},
      {R"({"kind":"emit","event":"a.b","payload":1})", "invalid event name"},
  };
  for (const auto& [text, why] : cases) {
    auto decoded = decodeBridgeMessage(text);
    EXPECT_FALSE(decoded.message) << text;
    EXPECT_NE(decoded.error.find(why), std::string::npos) << text << " -> " << decoded.error;
  }
}

TEST(BridgeMessage, OversizedMessagesAreRefusedBeforeParsing) {
  std::string payload(vcc::shell::kMaxMessageBytes, 'a');
  auto decoded = decodeBridgeMessage(R"({"kind":"emit","event":"e","payload":")" + payload + "\"}");
  EXPECT_FALSE(decoded.message);
  EXPECT_NE(decoded.error.find("exceed the limit"), std::string::npos) << decoded.error;

  std::string fits(vcc::shell::kMaxMessageBytes - 100, 'a');
  EXPECT_TRUE(decodeBridgeMessage(R"({"kind":"emit","event":"e","payload":")" + fits + "\"}").message);
}

// Deep nesting must neither overflow the stack now nor later, when the
// payload is written back out for the page.
TEST(BridgeMessage, DeepNestingIsRefused) {
  auto nested = [](std::size_t depth) {
    return R"({"kind":"emit","event":"e","payload":)" + std::string(depth, '[') + std::string(depth, ']') + "}";
  };
  EXPECT_TRUE(decodeBridgeMessage(nested(vcc::shell::kMaxMessageDepth - 1)).message);
  for (std::size_t depth : {vcc::shell::kMaxMessageDepth + 1, std::size_t{400000}}) {
    auto decoded = decodeBridgeMessage(nested(depth));
    EXPECT_FALSE(decoded.message);
    EXPECT_NE(decoded.error.find("nested deeper"), std::string::npos) << decoded.error;
  }
}
