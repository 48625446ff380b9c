/*
 * Runs the event-stream relay against a scripted HTTP server and compares the command result and
 * the emitted events with what the server sent. Most tests go through relay(), which gives
 * relayStream a fresh sink and an abort flag that stays false, and dataEvents() builds the list to
 * compare with. The abort test calls relayStream itself to keep hold of the flag, and the last
 * test goes through the command table to run many relays at once. Expected errors tell the stage:
 * "Request failed" before an answer, "HTTP" plus the status for a refusal, "Stream error" once the
 * body has begun.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <map>

#include "commands/commands.h"
#include "commands/scripted_http_server.h"
#include "commands/recording_sink.h"
#include "commands/sse/relay.h"
#include "commands/sse/sse_lines.h"

namespace vcc::commands::sse {
namespace {

using shell::Json;
using testing_support::RecordingSink;
using testing_support::ScriptedHttpServer;
using testing_support::ServerConnection;
using Events = std::vector<std::pair<std::string, Json>>;

// Gives no length and no chunking, so closing the connection is the regular end of the body and
// leads to the done event.
constexpr std::string_view kStreamHead =
    "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nConnection: close\r\n\r\n";

// A server answering every request with a stream whose body arrives in
// exactly these pieces.
ScriptedHttpServer streamServer(std::vector<std::string> pieces) {
  // The handler owns the pieces, since it runs after streamServer has returned, and it only reads
  // them, so a second request gets the same stream.
  return ScriptedHttpServer([pieces = std::move(pieces)](ServerConnection& c) {
    c.write(kStreamHead);
    for (const auto& piece : pieces) c.write(piece);
  });
}

struct Outcome {
  shell::CommandResult result;
  Events events;
};

Outcome relay(const StreamRequest& request) {
  RecordingSink sink;
  std::atomic<bool> abort{false};
  auto result = relayStream(request, sink, abort);
  return {result, sink.events()};
}

// Without a body the relay sends a GET; SendsExactlyTheRequestFields checks this.
StreamRequest get(const std::string& url, std::string jobId = "job-1") {
  return {url, std::nullopt, "tok", std::move(jobId)};
}

// For job "job-1" and line "a" this gives sse-event-job-1 with {"data":"a"}, then sse-done-job-1
// with null. Pass done = false for a stream that breaks off.
Events dataEvents(const std::string& job, const std::vector<std::string>& lines, bool done = true) {
  Events events;
  for (const auto& line : lines) events.emplace_back("sse-event-" + job, Json{{"data", line}});
  if (done) events.emplace_back("sse-done-" + job, nullptr);
  return events;
}

// The comment line and the blank lines give no event, and neither does the last line, which the
// stream ends without a line feed. The JSON text arrives as a plain string, not parsed.
TEST(Relay, RelaysEachDataLineThenDone) {
  auto server = streamServer({"data: {\"type\":\"status\"}\n\n", ": ping\r\n", "data: a\r\ndata: b\r\n\r\n",
                              "data: tail without feed"});
  const auto out = relay(get(server.url()));
  ASSERT_TRUE(out.result.ok) << out.result.error;
  EXPECT_TRUE(out.result.value.is_null());
  EXPECT_EQ(out.events, dataEvents("job-1", {"{\"type\":\"status\"}", "a", "b"}));
}

TEST(Relay, SplitsAtEveryByteBoundaryOfALineWithATwoByteCharacter) {
  const std::string line = "data: \xC3\xA9t\xC3\xA9\n";
  // The line has 12 bytes, so the cuts run from 1 to 11 and both pieces hold something. Cuts 7 and
  // 10 fall inside the two-byte characters, which must come out whole.
  for (std::size_t cut = 1; cut < line.size(); ++cut) {
    auto server = streamServer({line.substr(0, cut), line.substr(cut)});
    const auto out = relay(get(server.url()));
    EXPECT_EQ(out.events, dataEvents("job-1", {"\xC3\xA9t\xC3\xA9"})) << "split at " << cut;
  }
}

TEST(Relay, LineInManyPiecesIsRelayedOnce) {
  std::vector<std::string> pieces;
  // Each byte is a piece of its own, so the carriage return and the line feed are written apart
  // and must still count as one line end.
  for (char c : std::string("data: {\"a\":1}\r\n")) pieces.emplace_back(1, c);
  auto server = streamServer(pieces);
  EXPECT_EQ(relay(get(server.url())).events, dataEvents("job-1", {"{\"a\":1}"}));
}

TEST(Relay, SendsExactlyTheRequestFields) {
  auto server = streamServer({});
  const std::string body = "{\"thread_id\":\"t\",\"question\":\"caf\xC3\xA9?\"}";
  ASSERT_TRUE(relay({server.url("/chat/message"), body, "secret", "j"}).result.ok);
  // An empty token still sends the header, as "Bearer " with nothing after it.
  ASSERT_TRUE(relay({server.url("/analysis"), std::nullopt, "", "j"}).result.ok);

  const auto requests = server.requests();
  // Stops the test here on a wrong count, as the indexing below would run past the end.
  ASSERT_EQ(requests.size(), 2u);
  const auto& post = requests[0];
  // rfind with position 0 can match only at the very start, so this is a prefix test.
  EXPECT_EQ(post.rfind("POST /chat/message HTTP/1.1\r\n", 0), 0u);
  EXPECT_NE(post.find("\r\nAuthorization: Bearer secret\r\n"), std::string::npos);
  EXPECT_NE(post.find("\r\nContent-Type: application/json\r\n"), std::string::npos);
  EXPECT_EQ(post.substr(post.find("\r\n\r\n") + 4), body);
  // An Expect header would ask the server for an interim answer before the body is sent.
  EXPECT_EQ(post.find("Expect:"), std::string::npos);

  const auto& getRequest = requests[1];
  EXPECT_EQ(getRequest.rfind("GET /analysis HTTP/1.1\r\n", 0), 0u);
  EXPECT_NE(getRequest.find("\r\nAuthorization: Bearer \r\n"), std::string::npos);
  EXPECT_EQ(getRequest.find("Content-Type"), std::string::npos);
}

TEST(Relay, ErrorStatusGivesErrorEventWithBodyThenCommandError) {
  struct Case {
    std::string contentType;
    std::string body;
    std::string text;
  };
  // The body is converted to UTF-8 by the charset in its content type: byte 0xE8 becomes C3 A8
  // under ISO-8859-1, and 0x80 is the euro sign under windows-1252. An empty body leaves the text
  // after "HTTP 401: " empty.
  const std::vector<Case> cases = {
      {"application/json", "{\"detail\":\"Invalid token\"}", "{\"detail\":\"Invalid token\"}"},
      {"text/plain; charset=ISO-8859-1", "Acc\xE8s refus\xE9", "Acc\xC3\xA8s refus\xC3\xA9"},
      {"text/plain; charset=windows-1252", "\x80 d\xFB", "\xE2\x82\xAC d\xC3\xBB"},
      {"text/plain", "", ""},
  };
  for (const auto& c : cases) {
    ScriptedHttpServer server([&](ServerConnection& conn) {
      conn.write("HTTP/1.1 401 Unauthorized\r\nContent-Type: " + c.contentType +
                 "\r\nContent-Length: " + std::to_string(c.body.size()) + "\r\n\r\n" + c.body);
    });
    const auto out = relay(get(server.url(), "j"));
    EXPECT_FALSE(out.result.ok);
    EXPECT_EQ(out.result.error, "HTTP 401");
    EXPECT_EQ(out.events, (Events{{"sse-error-j", Json("HTTP 401: " + c.text)}})) << c.contentType;
  }
}

TEST(Relay, UnreadableErrorBodyGivesEmptyText) {
  ScriptedHttpServer server([](ServerConnection& c) {
    // Announces 100 bytes but sends 7; the fragment is dropped while the status is still reported.
    c.write("HTTP/1.1 503 Service Unavailable\r\nContent-Length: 100\r\n\r\npartial");
  });
  const auto out = relay(get(server.url(), "j"));
  EXPECT_EQ(out.result.error, "HTTP 503");
  EXPECT_EQ(out.events, (Events{{"sse-error-j", Json("HTTP 503: ")}}));
}

TEST(Relay, RefusedConnectionIsARequestFailureWithoutEvents) {
  const auto out = relay(get("http://127.0.0.1:" + std::to_string(testing_support::unusedPort()) + "/s"));
  EXPECT_FALSE(out.result.ok);
  EXPECT_EQ(out.result.error.rfind("Request failed: ", 0), 0u) << out.result.error;
  EXPECT_TRUE(out.events.empty());
}

TEST(Relay, RefusesWhatCannotBeSentSafely) {
  auto server = streamServer({"data: x\n"});
  for (const StreamRequest& request : {
           StreamRequest{server.url(), std::nullopt, "tok\r\nX-Injected: 1", "j"},
           StreamRequest{"file:///etc/hostname", std::nullopt, "tok", "j"},
           StreamRequest{"not a url", std::nullopt, "tok", "j"},
       }) {
    const auto out = relay(request);
    EXPECT_EQ(out.result.error.rfind("Request failed: ", 0), 0u) << request.url << ": " << out.result.error;
    EXPECT_TRUE(out.events.empty());
  }
  // The first request was aimed at this server, so an empty list shows it was refused before
  // anything was sent.
  EXPECT_TRUE(server.requests().empty());
}

TEST(Relay, ServerClosingMidStreamIsAStreamErrorWithoutDone) {
  ScriptedHttpServer server([](ServerConnection& c) {
    c.write("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nTransfer-Encoding: chunked\r\n\r\n");
    // A chunked body ends with a zero-length chunk. None is sent, so here the close is an error,
    // not the end of the stream.
    c.write("10\r\ndata: first\n\nda\r\n");  // then the connection drops inside the body
  });
  const auto out = relay(get(server.url()));
  EXPECT_FALSE(out.result.ok);
  EXPECT_EQ(out.result.error.rfind("Stream error: ", 0), 0u) << out.result.error;
  EXPECT_EQ(out.events, dataEvents("job-1", {"first"}, /*done=*/false));
}

TEST(Relay, AnEndlessLineEndsTheStreamInsteadOfFillingMemory) {
  // Lines before it are relayed; the one that never ends is given up past its limit.
  const std::string piece(1024 * 1024, 'x');
  ScriptedHttpServer server([&](ServerConnection& c) {
    c.write(kStreamHead);
    c.write("data: first\n\ndata: ");
    // With the 16 MiB limit the message names, this offers 18 pieces of 1 MiB, enough to pass it.
    for (std::size_t sent = 0; sent <= SseLineSplitter::kMaxLineLength + piece.size(); sent += piece.size()) c.write(piece);
  });
  const auto out = relay(get(server.url()));
  EXPECT_FALSE(out.result.ok);
  EXPECT_EQ(out.result.error, "Stream error: a line of the stream is longer than 16 MiB");
  EXPECT_EQ(out.events, dataEvents("job-1", {"first"}, /*done=*/false));
}

TEST(Relay, AHugeErrorAnswerIsShownByItsStart) {
  const std::string body = "{\"detail\":\"" + std::string(4 * 1024 * 1024, 'e') + "\"}";
  ScriptedHttpServer server([&](ServerConnection& c) {
    c.write("HTTP/1.1 500 Internal Server Error\r\nContent-Type: application/json\r\nContent-Length: " +
            std::to_string(body.size()) + "\r\n\r\n" + body);
  });
  const auto out = relay(get(server.url(), "j"));
  EXPECT_EQ(out.result.error, "HTTP 500");
  ASSERT_EQ(out.events.size(), 1u);
  // The cut counts bytes of the body, not JSON: 64 KiB hold the 11 characters before the first 'e'
  // and 65525 of the 'e's, with no closing quote.
  EXPECT_EQ(out.events[0].second.get<std::string>(), "HTTP 500: " + body.substr(0, 64 * 1024));
}

TEST(Relay, JobIdOutsideTheEventNameRuleLosesEventsButSucceeds) {
  auto server = streamServer({"data: x\n"});
  // The space makes the event names invalid, so the sink drops them; emit returns nothing, and the
  // relay carries on to success.
  const auto out = relay(get(server.url(), "job 1"));
  EXPECT_TRUE(out.result.ok) << out.result.error;
  EXPECT_TRUE(out.events.empty());
}

TEST(Relay, AbortEndsARunningStream) {
  std::promise<void> firstLineSent;
  std::atomic<bool> serverDone{false};
  ScriptedHttpServer server([&](ServerConnection& c) {
    c.write(kStreamHead);
    c.write("data: 1\n");
    firstLineSent.set_value();
    while (!serverDone) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  });
  RecordingSink sink;
  std::atomic<bool> abort{false};
  auto running = std::async(std::launch::async, [&] { return relayStream(get(server.url()), sink, abort); });
  // The server has written the line by now, but the relay may not have read it yet, so the events
  // are not checked.
  firstLineSent.get_future().wait();
  abort = true;
  const auto result = running.get();
  // Set only after the relay has returned. Earlier, the server could close the connection and end
  // the stream in place of the abort.
  serverDone = true;
  EXPECT_EQ(result.error.rfind("Stream error: ", 0), 0u) << result.error;
}

// Fills the dialog parameter of makeCommandTable. A call marks the test as failed but does not
// stop it, and `done` is not called.
class FailingDialog : public shell::FileDialog {
  void pickFile(const std::vector<shell::FileFilter>&, std::function<void(std::optional<std::string>)>) override {
    ADD_FAILURE() << "relays do not open dialogs";
  }
  void pickSaveFile(const std::vector<shell::FileFilter>&, const std::string&,
                    std::function<void(std::optional<std::string>)>) override {
    ADD_FAILURE() << "relays do not open dialogs";
  }
};

TEST(RelayCommands, FiftyConcurrentRelaysKeepEveryLineInOrder) {
  constexpr int kRelays = 50;
  constexpr int kLines = 40;
  // Each stream interleaves with the others: every server writes line by line.
  ScriptedHttpServer server([](ServerConnection& c) {
    const auto& request = c.request();
    const auto start = request.find("/s/") + 3;
    // From "GET /s/job7 HTTP/1.1" this takes "job7", the text between "/s/" and the next space.
    const auto job = request.substr(start, request.find(' ', start) - start);
    c.write(kStreamHead);
    for (int i = 0; i < kLines; ++i) c.write("data: " + job + ":" + std::to_string(i) + "\n");
  });
  RecordingSink sink;
  FailingDialog dialog;
  std::vector<std::future<shell::CommandResult>> results;
  {
    // The inner block destroys the table before the events are read, while the sink and the dialog
    // it was given outlive it.
    auto table = makeCommandTable(sink, dialog);
    for (int r = 0; r < kRelays; ++r) {
      // Shared because Reply is a std::function, which needs a copyable target, and a promise can
      // only be moved. A second reply would throw from set_value.
      auto done = std::make_shared<std::promise<shell::CommandResult>>();
      results.push_back(done->get_future());
      const std::string job = "job" + std::to_string(r);
      table.at(r % 2 ? "stream_get" : "stream_analysis")(
          Json{{"url", server.url("/s/" + job)}, {"token", "t"}, {"jobId", job}, {"body", "{}"}},
          [done](shell::CommandResult result) { done->set_value(std::move(result)); });
    }
    for (auto& result : results) {
      const auto r = result.get();
      EXPECT_TRUE(r.ok) << r.error;
    }
  }
  std::map<std::string, Events> byJob;
  for (auto& [name, payload] : sink.events()) {
    // "sse-event-job7" gives "job7". This works only because these job names contain no '-'.
    const auto job = name.substr(name.rfind('-') + 1);
    byJob[job].emplace_back(name, payload);
  }
  ASSERT_EQ(byJob.size(), static_cast<std::size_t>(kRelays));
  for (const auto& [job, events] : byJob) {
    std::vector<std::string> lines;
    for (int i = 0; i < kLines; ++i) lines.push_back(job + ":" + std::to_string(i));
    // Compares order as well as content: 40 lines from 0 to 39, then one done event. Order between
    // different jobs is left open.
    EXPECT_EQ(events, dataEvents(job, lines)) << job;
  }
}

}  // namespace
}  // namespace vcc::commands::sse
