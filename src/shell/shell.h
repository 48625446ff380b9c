// The contract between the platform-neutral parts of the host (start-up,
// commands) and a platform backend of the web-view shell. The WebKitGTK
// backend lives in src/shell/gtk/; another backend would sit beside it.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace vcc::shell {

using Json = nlohmann::json;

// Names under which the page invokes the shell's own services through the
// same channel as the commands (window.__host.invoke). The front end's
// bridge module (frontend/src/bridge/services.ts) uses the same names.
namespace service {
inline constexpr const char* kAppVersion = "app:version";        // -> "0.2.94"
inline constexpr const char* kOpenUrl = "opener:open_url";       // {url, with?} -> null
inline constexpr const char* kRestart = "process:restart";       // -> never returns
inline constexpr const char* kUpdateCheck = "updater:check";     // -> null | update record
inline constexpr const char* kUpdateInstall = "updater:install"; // -> null once started
inline constexpr const char* kMessageDialog = "dialog:message";  // {title?, message} -> null
}  // namespace service

// What a command answers: a JSON value or an error string for the page.
struct CommandResult {
  bool ok = true;
  Json value;
  std::string error;

  static CommandResult success(Json v) { return {true, std::move(v), {}}; }
  static CommandResult failure(std::string e) { return {false, nullptr, std::move(e)}; }
};

// Called exactly once per invocation, from any thread; the shell hands the
// answer to the main loop.
using Reply = std::function<void(CommandResult)>;
using CommandHandler = std::function<void(const Json& args, Reply reply)>;

// Sends an event to every listener of the page. Callable from any thread,
// never blocks, never fails the caller; names outside the event-name rule are
// dropped.
class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual void emit(std::string_view name, Json payload) = 0;
};

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;  // without the dot, e.g. "pgn"
};

// Native open-file dialog. `done` runs on the main loop with the chosen path,
// or nullopt when the user cancels.
class FileDialog {
 public:
  virtual ~FileDialog() = default;
  virtual void pickFile(const std::vector<FileFilter>& filters,
                        std::function<void(std::optional<std::string>)> done) = 0;
};

}  // namespace vcc::shell
