/*
 * Turns the page's JSON text into one typed message or a reason for refusing it. Size is checked
 * before parsing and depth during it, so oversized input is turned away before a full tree is
 * built. After that "kind" selects which fields are required, and nothing throws on malformed
 * input: the caller looks at `message` and otherwise reports `error`.
 */
#include "shell/bridge_message.h"

#include "shell/event_name.h"

namespace vcc::shell {

namespace {

// Thrown from the parser's callback to stop parsing at once; a type of its own keeps it apart from
// syntax errors.
struct TooDeep {};

DecodedMessage fail(std::string_view why) {
  return {std::nullopt, "malformed bridge message: " + std::string(why)};
}

const Json* stringField(const Json& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? &*it : nullptr;
}

}  // namespace

DecodedMessage decodeBridgeMessage(std::string_view text) {
  if (text.size() > kMaxMessageBytes) {
    return fail(std::to_string(text.size()) + " bytes exceed the limit of " +
                std::to_string(kMaxMessageBytes));
  }
  Json message;
  try {
    message = Json::parse(text, [](int depth, Json::parse_event_t, Json&) {
      if (static_cast<std::size_t>(depth) > kMaxMessageDepth) throw TooDeep{};
      return true;
    });
  } catch (const TooDeep&) {
    return fail("nested deeper than " + std::to_string(kMaxMessageDepth) + " levels");
  } catch (const Json::exception&) {
    return fail("not JSON");
  }
  if (!message.is_object()) return fail("expected an object");
  const Json* kind = stringField(message, "kind");
  if (!kind) return fail("missing \"kind\"");

  if (*kind == "invoke") {
    const Json* name = stringField(message, "name");
    if (!name || name->get_ref<const std::string&>().empty()) return fail("invoke needs a command \"name\"");
    Json args = Json::object();
    // Absent or null "args" leave the empty object in place, so handlers can look up keys without
    // checking the type.
    if (auto it = message.find("args"); it != message.end() && !it->is_null()) {
      if (!it->is_object()) return fail("\"args\" must be an object");
      args = std::move(*it);
    }
    return {InvokeMessage{name->get<std::string>(), std::move(args)}, {}};
  }
  if (*kind == "listen" || *kind == "emit") {
    const Json* event = stringField(message, "event");
    if (!event) return fail(kind->get<std::string>() + " needs an \"event\" name");
    // Refers into `message`; moving the payload out below leaves this string untouched.
    const auto& name = event->get_ref<const std::string&>();
    if (!isValidEventName(name)) {
      return {std::nullopt, "invalid event name: only letters, digits and - / : _ are allowed"};
    }
    if (*kind == "listen") return {ListenMessage{name}, {}};
    // An absent payload is sent on as JSON null.
    auto payload = message.find("payload");
    return {EmitMessage{name, payload == message.end() ? Json() : std::move(*payload)}, {}};
  }
  if (*kind == "ready") return {ReadyMessage{}, {}};
  return fail("unknown kind");
}

}  // namespace vcc::shell
