// The contract between the platform-neutral parts of the host (start-up,
// commands) and a platform backend of the web-view shell. The WebKitGTK
// backend lives in src/shell/gtk/; another backend would sit beside it.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace vcc::shell {

using Json = nlohmann::json;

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
// Runs on the main loop and must return quickly: blocking work belongs on a
// worker thread, which answers through `reply`.
using CommandHandler = std::function<void(const Json& args, Reply reply)>;
using CommandTable = std::map<std::string, CommandHandler>;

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

// Native open-file and save-file dialogs. Callable from any thread; `done`
// runs on the main loop with the chosen path, or nullopt when the user cancels.
class FileDialog {
 public:
  virtual ~FileDialog() = default;
  virtual void pickFile(const std::vector<FileFilter>& filters,
                        std::function<void(std::optional<std::string>)> done) = 0;
  // Offers `suggestedName` in the user's folder and asks before replacing a file.
  virtual void pickSaveFile(const std::vector<FileFilter>& filters, const std::string& suggestedName,
                            std::function<void(std::optional<std::string>)> done) = 0;
};

// Shell services the page reaches through invoke(). Names with a ':' belong
// to the shell; the program's own commands never contain one. A ':' name
// outside this list is refused by the window's permission set.
namespace services {
inline constexpr std::string_view kAppVersion = "app:version";       // () -> "0.2.94"
inline constexpr std::string_view kOpenUrl = "opener:open_url";      // {url} -> null
inline constexpr std::string_view kRestart = "process:restart";      // () -> does not return
inline constexpr std::string_view kMessageDialog = "dialog:message"; // {title?, message} -> null
inline constexpr std::string_view kUpdateCheck = "updater:check";     // () -> null | update record
inline constexpr std::string_view kUpdateInstall = "updater:install"; // () -> null once installed
}  // namespace services

struct WindowConfig {
  std::string label = "main";
  std::string entry = "index.html";  // path in the compiled-in assets
  std::string title;
  int width = 1280;  // inner size, logical pixels
  int height = 800;
  int minWidth = 900;
  int minHeight = 600;
  bool resizable = true;
  bool decorated = true;
  bool visible = true;
  bool focused = true;
  bool fullscreen = false;
};

// Where the updater looks for releases and the key they must be signed with.
struct UpdaterConfig {
  std::vector<std::string> manifestUrls;  // tried in order
  std::string publicKey;                  // minisign public key; empty: updates are refused
};

struct ShellConfig {
  std::string productName;
  std::string version;
  std::string identifier;  // names the web view's data folders
  std::string contentSecurityPolicy;
  WindowConfig window;
  UpdaterConfig updater;
  // Lets a WebDriver session take over the window (only in builds that
  // compile automation in, and only when asked for on the command line).
  bool automation = false;
  // What the program is started with again by the restart service (after the
  // program's own path).
  std::vector<std::string> restartArguments;
};

class Window {
 public:
  virtual ~Window() = default;
  virtual bool show() = 0;
  virtual bool focus() = 0;
};

// One application: its event loop, its window, the bridge to the page.
// Configure it (commands, hooks) before start(); run() blocks until the main
// window is closed.
class Shell : public EventSink {
 public:
  virtual FileDialog& fileDialog() = 0;
  virtual void setCommands(CommandTable commands) = 0;
  // Called on the main loop with the event name whenever the page registers a
  // listener, so host code can deliver what it held back until then.
  virtual void setListenObserver(std::function<void(std::string_view)> observer) = 0;
  // Called once on the main loop after the main window exists.
  virtual void setReadyHook(std::function<void(Shell&)> hook) = 0;

  // Brings up the toolkit and the web view's context. Returns the error text.
  virtual std::optional<std::string> start(const ShellConfig& config) = 0;
  // Creates the main window, calls the ready hook and runs the event loop
  // until the window is closed. Returns the error text if the window cannot
  // be created.
  virtual std::optional<std::string> run() = 0;

  virtual Window* window(std::string_view label) = 0;
};

// Implemented by the platform backend.
std::unique_ptr<Shell> createShell();

}  // namespace vcc::shell
