/*
 * Runs one HTTP transfer with libcurl on the calling thread and turns its body into events as it
 * arrives. relayStream sets up the handle and blocks in curl_easy_perform, which calls onBody for
 * received data and onProgress along the way; both reach the same Transfer through curl's user
 * pointer. The body of a 2xx answer passes through the parser to the event sink, while another
 * status has its body collected as error text. Afterwards the curl code and the HTTP status
 * together decide the result and whether a done or error event follows.
 */
#include "commands/sse/relay.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>

#include "commands/sse/body_text.h"
#include "commands/sse/sse_lines.h"

namespace vcc::commands::sse {

namespace {

using shell::CommandResult;
using shell::Json;

struct CurlDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;
using HeaderList = std::unique_ptr<curl_slist, CurlDeleter>;

// A function-local static is initialised once, with concurrent callers waiting for it, so relays
// that start together on several threads do not run the global set-up twice.
void initCurlOnce() {
  [[maybe_unused]] static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
}

bool isSuccess(long status) { return status >= 200 && status <= 299; }

// A control character in a header value would end the header early and let
// the value inject further headers or requests.
bool isValidHeaderValue(const std::string& value) {
  return std::none_of(value.begin(), value.end(), [](char c) {
    // The cast keeps bytes from 0x80 up from counting as negative where char is signed, so UTF-8
    // text is not taken for control characters.
    const auto u = static_cast<unsigned char>(c);
    return (u < 0x20 && u != '\t') || u == 0x7F;
  });
}

struct Transfer {
  Transfer(CURL* c, const StreamRequest& r, shell::EventSink& e, const std::atomic<bool>& a)
      : curl(c), request(r), events(e), abort(a), lineEvent("sse-event-" + r.jobId) {}

  CURL* curl;
  const StreamRequest& request;
  shell::EventSink& events;
  const std::atomic<bool>& abort;
  const std::string lineEvent;
  // 0 means that no status has been read yet.
  long status = 0;
  SseStreamParser parser;
  bool lineTooLong = false;
  std::string errorBody;
};

// An error answer is shown to the user as text: its start says all there is.
constexpr std::size_t kMaxErrorBody = 64 * 1024;

std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const std::size_t length = size * count;
  if (t.abort) return CURL_WRITEFUNC_ERROR;
  if (t.status == 0) curl_easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &t.status);
  if (!isSuccess(t.status)) {
    // errorBody never grows past the limit, so the subtraction cannot wrap: with 60 KiB held, a 16
    // KiB piece adds only 4 KiB. The full length is still returned, because a smaller count would
    // make curl fail the transfer.
    t.errorBody.append(data, std::min(length, kMaxErrorBody - t.errorBody.size()));
    return length;
  }
  t.parser.feed({data, length}, [&](std::string_view line) { t.events.emit(t.lineEvent, Json{{"data", line}}); });
  if (t.parser.lineTooLong()) {
    t.lineTooLong = true;
    return CURL_WRITEFUNC_ERROR;
  }
  return length;
}

// curl also calls this while no data arrives, so a silent stream still notices the abort flag; a
// nonzero answer ends the transfer.
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<Transfer*>(user)->abort ? 1 : 0;
}

CommandResult failWithHttpStatus(Transfer& t, bool bodyRead) {
  std::string text;
  if (bodyRead) {
    const char* contentType = nullptr;
    curl_easy_getinfo(t.curl, CURLINFO_CONTENT_TYPE, &contentType);
    text = decodeBodyText(t.errorBody, charsetOfContentType(contentType ? contentType : ""));
  }
  const std::string status = "HTTP " + std::to_string(t.status);
  t.events.emit("sse-error-" + t.request.jobId, Json(status + ": " + text));
  return CommandResult::failure(status);
}

}  // namespace

CommandResult relayStream(const StreamRequest& request, shell::EventSink& events,
                          const std::atomic<bool>& abort) {
  initCurlOnce();
  if (!isValidHeaderValue(request.token))
    return CommandResult::failure("Request failed: invalid header value in the bearer token");

  CurlHandle curl(curl_easy_init());
  if (!curl) return CommandResult::failure("Request failed: could not create an HTTP client");

  HeaderList headers(curl_slist_append(nullptr, ("Authorization: Bearer " + request.token).c_str()));
  // Without this, curl would hold back large bodies waiting for a 100 Continue.
  headers.reset(curl_slist_append(headers.release(), "Expect:"));
  // The list must be released before the append: appending to a non-empty list returns the same
  // head, which reset() would free if it still owned it.
  if (request.jsonBody)
    headers.reset(curl_slist_append(headers.release(), "Content-Type: application/json"));

  Transfer t(curl.get(), request, events, abort);
  char errorText[CURL_ERROR_SIZE] = "";
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
  // The address comes from the page: never let it reach local files or other schemes.
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onBody);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, onProgress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
  // Progress calls are off by default; without this line onProgress would never run.
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  if (request.jsonBody) {
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    // curl does not copy the body, so the request must stay unchanged until the transfer returns.
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.jsonBody->data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.jsonBody->size()));
  }

  const CURLcode code = curl_easy_perform(c);
  // An answer without a body never reaches onBody, so its status is read here.
  if (t.status == 0) curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &t.status);
  const std::string reason = errorText[0] ? errorText : curl_easy_strerror(code);

  if (code != CURLE_OK) {
    // No final response yet (or a failed redirect): the request never got through.
    if (t.status == 0 || (t.status >= 300 && t.status <= 399))
      return CommandResult::failure("Request failed: " + reason);
    // This comes before the general 2xx case, which would otherwise report only curl's write
    // error.
    if (t.lineTooLong) return CommandResult::failure("Stream error: a line of the stream is longer than 16 MiB");
    if (isSuccess(t.status)) return CommandResult::failure("Stream error: " + reason);
    return failWithHttpStatus(t, false);
  }
  if (!isSuccess(t.status)) return failWithHttpStatus(t, true);
  events.emit("sse-done-" + request.jobId, nullptr);
  return CommandResult::success(nullptr);
}

}  // namespace vcc::commands::sse
