/*
 * Covers the path of a deep link from the payload text to the page: linksOfPayload splits a
 * payload into links, eventForLink picks the event for a link, and Router emits it or holds it
 * until the page listens for that event. The Router tests read the outcome from a RecordingSink,
 * whose order is the order of delivery.
 */
#include <gtest/gtest.h>

#include "commands/recording_sink.h"
#include "lib/deep_link.h"

namespace vcc::deep_link {
namespace {

using shell::Json;
using testing_support::RecordingSink;
using Events = std::vector<std::pair<std::string, Json>>;

// A payload is either a JSON array of strings or one link with its outer quotes stripped, however
// many there are. An empty array gives no links, but an empty payload gives one empty link. Arrays
// with a non-string item, and a leading space before the bracket, fall back to the single-link
// reading with the text unchanged.
TEST(LinksOfPayload, ReadsAnArrayOrOneUnquotedLink) {
  struct Case {
    std::string payload;
    std::vector<std::string> links;
  };
  const std::vector<Case> cases = {
      {R"(["orvalis://auth?token=a","orvalis://x?fen=b"])", {"orvalis://auth?token=a", "orvalis://x?fen=b"}},
      {R"(["orvalis://x?session=1"])", {"orvalis://x?session=1"}},
      {"[]", {}},
      {"orvalis://x?session=1", {"orvalis://x?session=1"}},
      {"\"orvalis://auth?token=a\"", {"orvalis://auth?token=a"}},
      {"\"\"\"orvalis://a\"\"", {"orvalis://a"}},
      {"", {""}},
      {"\"", {""}},
      // Brackets that do not hold an array of strings: one link, quotes stripped.
      {"[1,2]", {"[1,2]"}},
      {"[\"a\", 3]", {"[\"a\", 3]"}},
      {"[not json]", {"[not json]"}},
      {"[", {"["}},
      {" [\"a\"]", {" [\"a\"]"}},
  };
  for (const auto& c : cases) EXPECT_EQ(linksOfPayload(c.payload), c.links) << c.payload;
}

// The question mark is part of the compared prefix, so "auth/?" and "authx?" do not match, and
// neither does other letter case or a leading space. Everything that is not an auth link, even an
// empty or foreign one, goes to the analyze event.
TEST(EventForLink, ComparesTheAuthPrefixesExactly) {
  const std::vector<std::pair<std::string, std::string_view>> cases = {
      {"orvalis://auth?token=abc", kAuthEvent},
      {"orvalis://auth-link?token=abc", kAuthEvent},
      {"orvalis://auth?", kAuthEvent},
      {"orvalis://auth/?token=abc", kAnalyzeEvent},
      {"orvalis://AUTH?token=abc", kAnalyzeEvent},
      {"ORVALIS://auth?token=abc", kAnalyzeEvent},
      {"orvalis://auth-link/?token=abc", kAnalyzeEvent},
      {"orvalis://authx?token=abc", kAnalyzeEvent},
      {"orvalis://auth", kAnalyzeEvent},
      {" orvalis://auth?token=abc", kAnalyzeEvent},
      {"orvalis://analyze?fen=x&pgn=y", kAnalyzeEvent},
      {"orvalis://open?session=42", kAnalyzeEvent},
      {"", kAnalyzeEvent},
      {"https://example.com/auth?token=abc", kAnalyzeEvent},
  };
  for (const auto& [link, event] : cases) EXPECT_EQ(eventForLink(link), event) << link;
}

// Links are held per event: listening for analyze releases only the fen link, although an auth
// link arrived before it. The auth links then come out in arrival order, across two payloads.
TEST(Router, HoldsLinksUntilThePageListensForTheirEvent) {
  RecordingSink sink;
  Router router(sink);
  router.routePayload(payloadOfLink("orvalis://auth?token=t1"));
  router.routePayload(R"(["orvalis://a?fen=f","orvalis://auth-link?token=t2"])");
  EXPECT_TRUE(sink.events().empty());

  // A listener for an unrelated event must not release held links.
  router.onListen("sse-event-x");
  router.onListen(kAnalyzeEvent);
  EXPECT_EQ(sink.events(), (Events{{"deep-link-analyze", Json("orvalis://a?fen=f")}}));

  router.onListen(kAuthEvent);
  router.onListen(kAuthEvent);  // a second listener does not repeat old links
  EXPECT_EQ(sink.events(), (Events{{"deep-link-analyze", Json("orvalis://a?fen=f")},
                                   {"deep-link-auth", Json("orvalis://auth?token=t1")},
                                   {"deep-link-auth", Json("orvalis://auth-link?token=t2")}}));
}

// The events of `payloads` routed after the page listens for both events.
Events routedWhileListening(const std::vector<std::string>& payloads) {
  RecordingSink sink;
  Router router(sink);
  // Both listeners are registered before routing, so nothing is held back and the events keep the
  // order of the payloads.
  router.onListen(kAuthEvent);
  router.onListen(kAnalyzeEvent);
  for (const auto& payload : payloads) router.routePayload(payload);
  return sink.events();
}

// One payload may feed both events, and its links keep their order. The quoted text shows that a
// link need not be a URL to be delivered.
TEST(Router, RoutesAtOnceOnceThePageListens) {
  EXPECT_EQ(routedWhileListening({R"(["orvalis://b?session=2","orvalis://auth?token=t"])", "\"not a url\""}),
            (Events{{"deep-link-analyze", Json("orvalis://b?session=2")},
                    {"deep-link-auth", Json("orvalis://auth?token=t")},
                    {"deep-link-analyze", Json("not a url")}}));
}

// payloadOfLink has to wrap the link so that linksOfPayload gives it back whole; passed as a raw
// payload, the first text would lose its outer quotes. The byte FF cannot stand in UTF-8 and
// arrives as the replacement character.
TEST(Router, CarriesAnyLinkTextIntact) {
  // Quotes, brackets and bytes that are not UTF-8 survive as text.
  EXPECT_EQ(routedWhileListening(
                {payloadOfLink("\"[orvalis://x?fen=a b]\""), payloadOfLink("orvalis://x?pgn=\xFF")}),
            (Events{{"deep-link-analyze", Json("\"[orvalis://x?fen=a b]\"")},
                    {"deep-link-analyze", Json("orvalis://x?pgn=\xEF\xBF\xBD")}}));
}

}  // namespace
}  // namespace vcc::deep_link
