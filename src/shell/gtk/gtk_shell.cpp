// The WebKitGTK backend: a GTK 3 window holding one WebKitWebView, the
// compiled-in front end served under app://localhost, and the bridge.
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "shell/bridge_message.h"
#include "shell/compiled_assets.h"
#include "shell/context_menu.h"
#include "shell/dispatcher.h"
#include "shell/event_name.h"
#include "shell/navigation.h"
#include "shell/open_url.h"
#include "shell/page_rendering.h"
#include "shell/shell.h"
#include "shell/updater.h"
#include "shell/gtk/page_script.h"

namespace vcc::shell {
namespace {

// These two must agree: the scheme is registered with WebKit, while the origin builds the entry
// address and is what navigation and bridge messages are checked against.
constexpr const char* kScheme = "app";
constexpr const char* kOrigin = "app://localhost";

// Runs `fn` on the main loop, later, whichever thread asks.
void onMainLoop(std::function<void()> fn) {
  // The copy lives on the heap because the caller has usually returned by the time the loop runs
  // it. GLib calls the second lambda when it drops the source, which frees the function and its
  // captures.
  auto* boxed = new std::function<void()>(std::move(fn));
  // GLib's usual idle priority ranks below GTK's redraws; the default priority keeps answers and
  // events from waiting behind painting.
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        // Makes the source one-shot; any other answer would run the same function again on the
        // next turn of the loop.
        return G_SOURCE_REMOVE;
      },
      boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

// The program's own file. Once an update has been renamed over it the
// kernel reports the old file's name with " (deleted)" appended; the name is
// still the right one to start.
std::optional<std::string> ownProgramPath() {
  g_autofree char* self = g_file_read_link("/proc/self/exe", nullptr);
  if (!self) return std::nullopt;
  std::string path = self;
  constexpr std::string_view kDeleted = " (deleted)";
  // The suffix is cut only when no file has the full name, so a program really called that keeps
  // its name. "/opt/vcc (deleted)" has 18 characters and the suffix 10, which leaves the 8 of
  // "/opt/vcc".
  if (path.ends_with(kDeleted) && !g_file_test(path.c_str(), G_FILE_TEST_EXISTS)) {
    path.resize(path.size() - kDeleted.size());
  }
  return path;
}

// Takes over the error: the text is copied out before the error is freed, so the caller's pointer
// must not be used afterwards. Null yields a general text.
std::string errorText(GError* error) {
  std::string text = error ? error->message : "unknown error";
  g_clear_error(&error);
  return text;
}

// JSON for the page: ASCII only and invalid UTF-8 replaced, so any payload
// can be written into a script.
std::string toScriptJson(const Json& value) {
  return value.dump(-1, ' ', true, Json::error_handler_t::replace);
}

MenuItem menuItemOf(WebKitContextMenuItem* item) {
  // Has to come before the switch: a separator has no stock action of its own and would end up as
  // Other, which would lose the lines between groups.
  if (webkit_context_menu_item_is_separator(item)) return MenuItem::Separator;
  switch (webkit_context_menu_item_get_stock_action(item)) {
    case WEBKIT_CONTEXT_MENU_ACTION_CUT: return MenuItem::Cut;
    case WEBKIT_CONTEXT_MENU_ACTION_COPY: return MenuItem::Copy;
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE: return MenuItem::Paste;
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT: return MenuItem::PasteAsPlainText;
    case WEBKIT_CONTEXT_MENU_ACTION_DELETE: return MenuItem::Delete;
    case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL: return MenuItem::SelectAll;
    case WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI: return MenuItem::InsertEmoji;
    case WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS: return MenuItem::InputMethods;
    case WEBKIT_CONTEXT_MENU_ACTION_UNICODE: return MenuItem::UnicodeControlCharacter;
    case WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS: return MenuItem::SpellingGuess;
    case WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND: return MenuItem::NoGuessesFound;
    case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING: return MenuItem::IgnoreSpelling;
    case WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING: return MenuItem::LearnSpelling;
    case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_GRAMMAR: return MenuItem::IgnoreGrammar;
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD: return MenuItem::CopyLinkAddress;
    // Custom items and stock actions without a case land here and are dropped from the menu, so an
    // action WebKit adds later stays hidden until it gets a case above.
    default: return MenuItem::Other;
  }
}

// Trims the web view's menu to its text items; TRUE (no menu) when none is left.
gboolean trimContextMenu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*, gpointer) {
  // Filled in step, so one position names the same entry in both lists; the positions
  // keptMenuItems finds in `kinds` can therefore index `items`.
  std::vector<WebKitContextMenuItem*> items;
  std::vector<MenuItem> kinds;
  for (GList* node = webkit_context_menu_get_items(menu); node; node = node->next) {
    auto* item = static_cast<WebKitContextMenuItem*>(node->data);
    items.push_back(item);
    kinds.push_back(menuItemOf(item));
  }
  const auto kept = keptMenuItems(kinds);
  if (kept.empty()) return TRUE;
  // Entries are removed only after the walk over WebKit's list has ended, since removal frees list
  // nodes. With four items and {1, 3} kept, the loop removes 0 and 2.
  std::vector<bool> keep(items.size(), false);
  for (auto index : kept) keep[index] = true;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!keep[i]) webkit_context_menu_remove(menu, items[i]);
  }
  return FALSE;
}

// Borrows the window and the view without owning them. The shell drops this handle in the window's
// "destroy" handler, so a pointer obtained from window() must not be kept beyond that.
class GtkWindowHandle : public Window {
 public:
  explicit GtkWindowHandle(GtkWindow* window, GtkWidget* view) : window_(window), view_(view) {}
  bool show() override {
    gtk_widget_show_all(GTK_WIDGET(window_));
    gtk_window_present(window_);
    return true;
  }
  bool focus() override {
    gtk_window_present_with_time(window_, GDK_CURRENT_TIME);
    gtk_widget_grab_focus(view_);
    // Tells whether the view holds the input focus at this moment. The window manager may grant it
    // only later, so false right after presenting the window does not mean that the request was
    // refused.
    return gtk_widget_has_focus(view_);
  }

 private:
  GtkWindow* window_;
  GtkWidget* view_;
};

// Expects its calls in a fixed order: commands, observer and hook first, then start, then run,
// which blocks until the loop quits. GTK and WebKit objects belong to the main thread; emit, the
// file pickers and the bridge's replies reach them by posting to the loop.
class GtkShell final : public Shell, public FileDialog {
 public:
  ~GtkShell() override {
    // Command tasks may still be finishing and calling back; the table owns
    // them, so it goes first.
    dispatcher_.reset();
    // Holds handlers only if start never moved them into the dispatcher.
    commands_.clear();
  }

  FileDialog& fileDialog() override { return *this; }
  // Must be called before start, which moves this table into the dispatcher; a table set after
  // that is not consulted.
  void setCommands(CommandTable commands) override { commands_ = std::move(commands); }
  void setListenObserver(std::function<void(std::string_view)> observer) override {
    listenObserver_ = std::move(observer);
  }
  void setReadyHook(std::function<void(Shell&)> hook) override { readyHook_ = std::move(hook); }

  void emit(std::string_view name, Json payload) override {
    if (!isValidEventName(name)) return;
    std::string script;
    try {
      // Name and payload are both written as JSON literals, so quotes inside them cannot end the
      // call early. Name "link" with payload {"id":7} gives
      // window.__host.__deliver("link",{"id":7}); and the closing semicolon lets several calls be
      // joined into one script.
      script = "window.__host.__deliver(" + toScriptJson(std::string(name)) + "," + toScriptJson(payload) + ");";
    } catch (...) {
      return;  // never fail the caller
    }
    // Events waiting for the main loop go to the page together in one script,
    // in the order they were emitted; a burst of stream lines then costs one
    // evaluation instead of one each.
    bool first = false;
    {
      std::lock_guard lock(pendingMutex_);
      // Only the call that finds the buffer empty posts a delivery. Three emits before the loop
      // turns see true, false, false, and one callback carries all three. The test and the append
      // share one lock, or a script could be left in the buffer with no delivery on its way.
      first = pendingScripts_.empty();
      pendingScripts_ += script;
    }
    if (first) onMainLoop([this] { deliverPending(); });
  }

  void pickFile(const std::vector<FileFilter>& filters,
                std::function<void(std::optional<std::string>)> done) override {
    // The filters are copied and the callback is moved into the closure, because the caller's
    // arguments may be gone when the loop opens the dialog.
    onMainLoop([this, filters, done = std::move(done)]() mutable { openFileChooser(filters, std::move(done)); });
  }

  void pickSaveFile(const std::vector<FileFilter>& filters, const std::string& suggestedName,
                    std::function<void(std::optional<std::string>)> done) override {
#ifdef VCC_AUTOMATION
    // End-to-end tests cannot drive the system's dialog: a test session names the answer.
    if (const char* path = g_getenv("VCC_AUTOMATION_SAVE_PATH"); path && config_.automation) {
      // Answers through the main loop as the real dialog does, so `done` is not called from inside
      // pickSaveFile. The variable's text is copied because the environment could change
      // meanwhile.
      onMainLoop([answer = std::string(path), done = std::move(done)] { done(answer); });
      return;
    }
#endif
    // Passing a name, even an empty one, is what makes openFileChooser show a save dialog instead
    // of an open dialog.
    onMainLoop([this, filters, suggestedName, done = std::move(done)]() mutable {
      openFileChooser(filters, std::move(done), suggestedName);
    });
  }

  std::optional<std::string> start(const ShellConfig& config) override;
  std::optional<std::string> run() override;

  Window* window(std::string_view label) override {
    // Null before run has made the window, after the window is destroyed, and for any label but
    // the configured one, so callers have to test the result.
    return handle_ && label == config_.window.label ? handle_.get() : nullptr;
  }

 private:
  void deliverPending() {
    std::string scripts;
    {
      std::lock_guard lock(pendingMutex_);
      // Emptying the buffer under the lock makes the next emit post a new delivery, and evaluating
      // outside it keeps emitting threads from waiting for WebKit. What is taken here while the
      // page is not ready is dropped, not put back.
      scripts.swap(pendingScripts_);
    }
    // Before the page's script has loaded nobody can be listening.
    if (view_ && pageReady_ && !scripts.empty()) {
      // No callback is given, so neither the script's result nor an error it throws is reported
      // back.
      webkit_web_view_evaluate_javascript(view_, scripts.data(), static_cast<gssize>(scripts.size()), nullptr,
                                          nullptr, nullptr, nullptr, nullptr);
    }
  }

  CommandTable serviceTable();
  void serveAsset(WebKitURISchemeRequest* request);
  void onMessage(JSCValue* value, WebKitScriptMessageReply* reply);
  // An open dialog, or a save dialog offering `saveName` when one is given.
  void openFileChooser(const std::vector<FileFilter>& filters, std::function<void(std::optional<std::string>)> done,
                       const std::optional<std::string>& saveName = std::nullopt);
  void showMessageDialog(const std::string& title, const std::string& message, Reply reply);
  std::optional<std::string> restart();
  void enableAutomation();
  void applyPageRendering();
  void setWindowIcon();
  static void onAutomationStarted(WebKitWebContext*, WebKitAutomationSession* session, gpointer self);

  ShellConfig config_;
  CommandTable commands_;
  std::unique_ptr<Dispatcher> dispatcher_;
  // Shared with the worker threads of the update commands, whose own references keep the updater
  // alive while a check or an install is still running.
  std::shared_ptr<Updater> updater_;
  std::function<void(std::string_view)> listenObserver_;
  std::function<void(Shell&)> readyHook_;

  WebKitWebContext* context_ = nullptr;
  WebKitUserContentManager* content_ = nullptr;
  // Window and view are null until run creates them and again once the window is destroyed, so a
  // null test tells whether they can still be used.
  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  std::unique_ptr<GtkWindowHandle> handle_;
  // Set by the page's ready message and cleared whenever a load starts. It is read and written on
  // the main loop only, which is why no lock guards it.
  bool pageReady_ = false;
  // Guards pendingScripts_, which any emitting thread may append to while the main loop takes its
  // content.
  std::mutex pendingMutex_;
  std::string pendingScripts_;  // events emitted but not yet handed to the page
};

// Prepares what exists before the window: web context, page scheme, bridge, updater and
// dispatcher. It fails only when no display can be opened. The configuration is copied first
// because later steps, signal handlers and run all read the member.
std::optional<std::string> GtkShell::start(const ShellConfig& config) {
  config_ = config;
  // Unlike gtk_init, which ends the process itself, this reports a missing display, so the
  // start-up code can print the reason and choose the exit status.
  if (!gtk_init_check(nullptr, nullptr)) return std::string("cannot open a display for the window");
  g_set_application_name(config_.productName.c_str());

  // The web view keeps its storage (the page's local storage) under the
  // application's identifier.
  g_autofree char* dataDir = g_build_filename(g_get_user_data_dir(), config_.identifier.c_str(), nullptr);
  g_autofree char* cacheDir = g_build_filename(g_get_user_cache_dir(), config_.identifier.c_str(), nullptr);
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
      "base-data-directory", dataDir, "base-cache-directory", cacheDir, nullptr);
  context_ = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);

  webkit_web_context_register_uri_scheme(
      context_, kScheme,
      [](WebKitURISchemeRequest* request, gpointer self) { static_cast<GtkShell*>(self)->serveAsset(request); },
      this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
  // Makes WebKit count the scheme as secure when it judges mixed content; the next call allows
  // CORS requests to it, which a custom scheme does not get by default.
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);

  content_ = webkit_user_content_manager_new();
  // Injected at document start, so it runs ahead of the page's own scripts, and into the top frame
  // only, so embedded frames do not receive it.
  WebKitUserScript* script = webkit_user_script_new(gtk::kPageScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content_, script);
  // The content manager holds its own reference to the script, so the local one can be dropped.
  webkit_user_script_unref(script);
#ifdef VCC_AUTOMATION
  // Benchmarks watch the page from its very first script on: a test session may add one of
  // its own, read from the file this variable names.
  if (const char* path = g_getenv("VCC_AUTOMATION_PAGE_SCRIPT"); path && config_.automation) {
    gchar* source = nullptr;
    // GLib allocates the text only on success, hence the release inside this branch. A file that
    // cannot be read costs a warning, and start-up continues without the extra script.
    if (g_file_get_contents(path, &source, nullptr, nullptr)) {
      WebKitUserScript* extra = webkit_user_script_new(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
      webkit_user_content_manager_add_script(content_, extra);
      webkit_user_script_unref(extra);
      g_free(source);
    } else {
      g_warning("VCC_AUTOMATION_PAGE_SCRIPT: cannot read %s", path);
    }
  }
#endif
  // The name must equal the detail after "::" in the signal below, or messages reach no handler.
  // The reply variant gives the page a promise for each message, settled by the answer sent from
  // onMessage.
  webkit_user_content_manager_register_script_message_handler_with_reply(content_, "host", nullptr);
  g_signal_connect(content_, "script-message-with-reply-received::host",
                   G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                  gpointer self) -> gboolean {
                     static_cast<GtkShell*>(self)->onMessage(value, reply);
                     // TRUE tells WebKit that the reply will be given here, possibly after this
                     // handler has returned.
                     return TRUE;
                   }),
                   this);

  if (config_.automation) enableAutomation();
  UpdaterSettings updates;
  updates.manifestUrls = config_.updater.manifestUrls;
  updates.publicKey = config_.updater.publicKey;
#ifdef VCC_AUTOMATION
  // Test sessions sign their releases with a key made for the test.
  if (const char* key = g_getenv("VCC_UPDATE_PUBLIC_KEY"); key && config_.automation) updates.publicKey = key;
#endif
  updates.currentVersion = config_.version;
  // An unreadable path becomes an empty string instead of stopping start-up. The path has to be
  // set before the next line, which derives the kind of installation from it.
  updates.programPath = ownProgramPath().value_or("");
  updates.installAsPackage = installsAsPackage(updates.programPath);
  updater_ = std::make_shared<Updater>(std::move(updates));
  // Moves the program's commands out of commands_ and keeps them in a table apart from the shell's
  // services. From here on messages can be dispatched, so this has to precede the page load in
  // run.
  dispatcher_ = std::make_unique<Dispatcher>(std::move(commands_), serviceTable());
  return std::nullopt;
}

// Needs the view, so run calls it after creating the view and before loading the page. An unset
// variable is passed as nullopt, which differs from one set to an empty string. Any result but Cpu
// leaves WebKit's own policy as it is.
void GtkShell::applyPageRendering() {
  const char* choice = g_getenv("VCC_PAGE_RENDERING");
  const auto rendering =
      choosePageRendering(hasGpuRenderNode(), config_.automation,
                          choice ? std::optional<std::string_view>(choice) : std::nullopt);
  if (rendering == PageRendering::Cpu) {
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(view_),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
}

// Builds the window and the view, connects the handlers, starts the page load and then blocks in
// the main loop. Needs a successful start, whose context and content manager the view is made
// from. An error is returned only when the window or the view cannot be created.
std::optional<std::string> GtkShell::run() {
  const WindowConfig& wc = config_.window;
  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  if (!window_) return std::string("cannot create the window");
  gtk_window_set_title(window_, wc.title.c_str());
  gtk_window_set_default_size(window_, wc.width, wc.height);
  GdkGeometry hints{};
  hints.min_width = wc.minWidth;
  hints.min_height = wc.minHeight;
  // The flag limits GTK to the two minimum fields; the rest of the structure stays zero and is
  // ignored.
  gtk_window_set_geometry_hints(window_, nullptr, &hints, GDK_HINT_MIN_SIZE);
  gtk_window_set_resizable(window_, wc.resizable);
  gtk_window_set_decorated(window_, wc.decorated);
  if (wc.fullscreen) gtk_window_fullscreen(window_);
  setWindowIcon();

  // These properties can be set only while the object is being constructed, so all three are
  // passed here and not through setters later.
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "user-content-manager",
                                       content_, "is-controlled-by-automation", config_.automation, nullptr));
  if (!view_) return std::string("cannot create the web view");
  applyPageRendering();
  // The window takes over the view's floating reference, so destroying the window also disposes of
  // the view.
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));

  // Clears the pointers before the loop stops, so that callbacks still to come find null:
  // deliverPending evaluates nothing, onMessage sees no page address and window() returns null.
  g_signal_connect(window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                     auto* shell = static_cast<GtkShell*>(self);
                     shell->view_ = nullptr;
                     shell->window_ = nullptr;
                     shell->handle_.reset();
                     gtk_main_quit();
                   }),
                   this);
  // A WebDriver session closes its window through the view.
  g_signal_connect(view_, "close", G_CALLBACK(+[](WebKitWebView*, gpointer self) {
                     auto* shell = static_cast<GtkShell*>(self);
                     // Destroying the window leads to the handler above, so this way of closing
                     // ends like the user's own. The test covers a view that signals after its
                     // window is gone.
                     if (shell->window_) gtk_widget_destroy(GTK_WIDGET(shell->window_));
                   }),
                   this);
  // The window grants no device or notification permissions.
  g_signal_connect(view_, "permission-request",
                   G_CALLBACK(+[](WebKitWebView*, WebKitPermissionRequest* request, gpointer) -> gboolean {
                     webkit_permission_request_deny(request);
                     return TRUE;
                   }),
                   nullptr);
  // Back, Forward, Stop and Reload make no sense in the app's window, and
  // Reload would throw the page's state away.
  g_signal_connect(view_, "context-menu", G_CALLBACK(trimContextMenu), nullptr);
  // The window shows the app and nothing else: a dropped file or link, or a
  // script setting an address, is not followed.
  g_signal_connect(view_, "decide-policy",
                   G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                  gpointer self) -> gboolean {
                     // Only navigations are judged here; for the other decision types FALSE leaves
                     // WebKit's default handling in place.
                     if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
                     WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
                         WEBKIT_NAVIGATION_POLICY_DECISION(decision));
                     const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
                     if (mayNavigateTo(uri ? uri : "", kOrigin, static_cast<GtkShell*>(self)->config_.automation)) {
                       return FALSE;
                     }
                     // Returning TRUE promises WebKit that the decision has been settled, so it
                     // must be ignored explicitly first; without this call the navigation would
                     // stay undecided.
                     webkit_policy_decision_ignore(decision);
                     return TRUE;
                   }),
                   this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer self) {
                     // A new load discards the listeners of the old page. Events are therefore
                     // dropped from here until the new page sends its own ready message.
                     if (event == WEBKIT_LOAD_STARTED) static_cast<GtkShell*>(self)->pageReady_ = false;
                   }),
                   this);

  std::string entry = std::string(kOrigin) + "/" + wc.entry;
  webkit_web_view_load_uri(view_, entry.c_str());
  // Has to exist before the calls below and before the ready hook, which finds the window through
  // window() and would otherwise get null.
  handle_ = std::make_unique<GtkWindowHandle>(window_, GTK_WIDGET(view_));
  if (wc.visible) handle_->show();
  if (wc.focused) handle_->focus();

  // Runs just before the loop starts; work the hook posts to the loop waits until gtk_main is
  // turning.
  if (readyHook_) readyHook_(*this);
  // Returns after gtk_main_quit, called either by the window's "destroy" handler or by the restart
  // command.
  gtk_main();
  return std::nullopt;
}

// The page's logo doubles as the window icon; without one the toolkit's
// default stays.
void GtkShell::setWindowIcon() {
  const Asset* logo = findAsset(compiledAssets(), "/logo.png");
  auto bytes = logo ? decompressAsset(*logo) : std::nullopt;
  // A logo missing from the table and one that fails to decompress both end here, and neither
  // stops the window from opening.
  if (!bytes) return;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  // A successful write is not enough: only closing the loader shows that the bytes form a complete
  // image, so the icon is set after both have succeeded.
  if (gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes->data()), bytes->size(), nullptr) &&
      gdk_pixbuf_loader_close(loader, nullptr)) {
    // The loader owns this image and the window takes its own reference, so the loader can be
    // released below.
    gtk_window_set_icon(window_, gdk_pixbuf_loader_get_pixbuf(loader));
  } else {
    gdk_pixbuf_loader_close(loader, nullptr);
  }
  g_object_unref(loader);
}

// Answers each page request from the compiled-in table: 200 with the decompressed bytes, 404 for
// an unknown path, 500 when the bytes do not decompress. The three share the code below, so error
// answers carry the content security policy as well.
void GtkShell::serveAsset(WebKitURISchemeRequest* request) {
  std::string path = assetPathForRequest(webkit_uri_scheme_request_get_path(request), config_.window.entry);
  int status = 200;
  std::string contentType;
  std::string body;
  const Asset* asset = findAsset(compiledAssets(), path);
  if (!asset) {
    status = 404;
    contentType = "text/plain";
    body = "Not found: " + path;
  } else if (auto bytes = decompressAsset(*asset)) {
    contentType = contentTypeFor(path);
    body = std::move(*bytes);
  } else {
    status = 500;
    contentType = "text/plain";
    body = "Damaged asset: " + path;
  }

  // The body moves to the heap because WebKit may read the stream after this method has returned.
  // The byte block serves the string's memory without another copy and deletes the string when its
  // last reference goes.
  auto* owned = new std::string(std::move(body));
  GBytes* bytes = g_bytes_new_with_free_func(owned->data(), owned->size(),
                                             [](gpointer s) { delete static_cast<std::string*>(s); }, owned);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(response, status, nullptr);
  webkit_uri_scheme_response_set_content_type(response, contentType.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Security-Policy", config_.contentSecurityPolicy.c_str());
  soup_message_headers_set_content_type(headers, contentType.c_str(), nullptr);
  // The response takes ownership of the headers, which is why they are not released below with the
  // other objects.
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// Wraps WebKit's reply first, so that each refusal below can answer the page, then checks the
// sender's address, the value's type and the message's form before acting on it.
void GtkShell::onMessage(JSCValue* value, WebKitScriptMessageReply* rawReply) {
  // The page's answer channel: JSON text for a value, a plain string for an
  // error. Safe to call from any thread, once.
  JSCContext* js = jsc_value_get_context(value);
  // The answer may come from a worker long after this handler returns, so the context and the
  // reply are kept alive by references. The posted callback gives both back, so a Reply must be
  // called exactly once: without a call they are never released, and a second call would release
  // them twice.
  g_object_ref(js);
  webkit_script_message_reply_ref(rawReply);
  Reply reply = [js, rawReply](CommandResult result) {
    // The text is made on the answering thread; WebKit and JavaScript objects are touched only in
    // the posted callback.
    std::string text = result.ok ? toScriptJson(result.value) : std::move(result.error);
    onMainLoop([js, rawReply, ok = result.ok, text = std::move(text)] {
      if (ok) {
        JSCValue* answer = jsc_value_new_string(js, text.c_str());
        webkit_script_message_reply_return_value(rawReply, answer);
        g_object_unref(answer);
      } else {
        webkit_script_message_reply_return_error_message(rawReply, text.c_str());
      }
      webkit_script_message_reply_unref(rawReply);
      g_object_unref(js);
    });
  };

  // The address is null once the window is gone; it then becomes an empty string and fails the
  // check below.
  const char* uri = view_ ? webkit_web_view_get_uri(view_) : nullptr;
  std::string_view page = uri ? uri : "";
  if (page.substr(0, std::char_traits<char>::length(kOrigin) + 1) != std::string(kOrigin) + "/") {
    reply(CommandResult::failure(std::string("bridge messages are accepted only from ") + kOrigin));
    return;
  }
  if (!jsc_value_is_string(value)) {
    reply(CommandResult::failure("malformed bridge message: expected JSON text"));
    return;
  }
  g_autofree char* text = jsc_value_to_string(value);
  DecodedMessage decoded = decodeBridgeMessage(text ? text : "");
  if (!decoded.message) {
    reply(CommandResult::failure(decoded.error));
    return;
  }
  // Exactly one branch runs for a message, so the reply is moved or called once. The message is
  // visited by reference, which allows its payload to be moved out.
  std::visit(
      [&](auto& message) {
        using T = std::decay_t<decltype(message)>;
        if constexpr (std::is_same_v<T, InvokeMessage>) {
          dispatcher_->dispatch(message.name, message.args, std::move(reply));
        } else if constexpr (std::is_same_v<T, ListenMessage>) {
          // Acknowledges first and then tells the observer, which may emit at once; the start-up
          // code uses it to let the link router know what the page listens for.
          reply(CommandResult::success(nullptr));
          if (listenObserver_) listenObserver_(message.event);
        } else if constexpr (std::is_same_v<T, EmitMessage>) {
          reply(CommandResult::success(nullptr));
          // An event from the page comes back to the page through the same queue as the host's own
          // events.
          emit(message.event, std::move(message.payload));
        } else {
          // Opens delivery: batches that reached deliverPending before this were dropped, later
          // ones are evaluated in the page.
          pageReady_ = true;
          reply(CommandResult::success(nullptr));
        }
      },
      *decoded.message);
}

// Builds the shell's own commands. Handlers start on the thread that dispatches, here the main
// loop, so they must not block; slow ones move their work to a thread and answer from there.
CommandTable GtkShell::serviceTable() {
  CommandTable table;
  table[std::string(services::kAppVersion)] = [this](const Json&, Reply reply) {
    reply(CommandResult::success(config_.version));
  };
  table[std::string(services::kOpenUrl)] = [](const Json& args, Reply reply) {
    auto url = args.find("url");
    // A missing address and one of another type get the same error. The check must precede get_ref
    // below, which needs the value to be a string.
    if (url == args.end() || !url->is_string()) {
      return reply(CommandResult::failure("invalid args for opener:open_url: \"url\" must be a string"));
    }
    // Naming the program to open with would let the page start any program.
    if (auto with = args.find("with"); with != args.end() && !with->is_null()) {
      return reply(CommandResult::failure("opener:open_url: opening with a named program is not allowed"));
    }
    const auto& address = url->get_ref<const std::string&>();
    if (!isOpenableUrl(address)) {
      return reply(CommandResult::failure("opener:open_url: only http, https, mailto and tel addresses may be opened"));
    }
    GError* error = nullptr;
    // Hands the address to the desktop's default program for its scheme; on failure errorText both
    // reads and frees the error.
    if (!g_app_info_launch_default_for_uri(address.c_str(), nullptr, &error)) {
      return reply(CommandResult::failure("Failed to open URL: " + errorText(error)));
    }
    reply(CommandResult::success(nullptr));
  };
  table[std::string(services::kRestart)] = [this](const Json&, Reply reply) {
    // The new process is started before this one ends, so a failed start leaves the window open
    // and gives the page the reason.
    if (auto error = restart()) return reply(CommandResult::failure("Failed to restart: " + *error));
    reply(CommandResult::success(nullptr));
    gtk_main_quit();
  };
  // Both talk to the network and the disk, so they run off the main loop.
  table[std::string(services::kUpdateCheck)] = [this](const Json&, Reply reply) {
    // Copies the updater pointer and the version, so the worker does not read the shell's members
    // while the main loop may be using or destroying them.
    std::thread([updater = updater_, current = config_.version, reply = std::move(reply)] {
      auto result = updater->check();
      // Three outcomes: a string is a failure, an empty optional means no update and is answered
      // with null, and a filled one becomes the object describing the offer.
      if (auto* error = std::get_if<std::string>(&result)) return reply(CommandResult::failure(*error));
      const auto& offer = std::get<std::optional<UpdateOffer>>(result);
      if (!offer) return reply(CommandResult::success(nullptr));
      reply(CommandResult::success(Json{{"available", true},
                                        {"version", offer->version},
                                        {"currentVersion", current},
                                        {"date", offer->pubDate},
                                        {"body", offer->notes}}));
    }).detach();
  };
  table[std::string(services::kUpdateInstall)] = [this](const Json&, Reply reply) {
    // Success reports the installation only; starting the new program takes the separate restart
    // command.
    std::thread([updater = updater_, reply = std::move(reply)] {
      auto error = updater->install();
      reply(error ? CommandResult::failure(*error) : CommandResult::success(nullptr));
    }).detach();
  };
  table[std::string(services::kMessageDialog)] = [this](const Json& args, Reply reply) {
    auto message = args.find("message");
    auto title = args.find("title");
    // The title may be absent, null or a string. Comparing with end() comes first, since the
    // iterator must not be followed when the key is missing.
    if (message == args.end() || !message->is_string() ||
        (title != args.end() && !title->is_null() && !title->is_string())) {
      return reply(CommandResult::failure(
          "invalid args for dialog:message: \"message\" must be a string, \"title\" a string if given"));
    }
    // Without a title the product name is used. The reply goes along with the dialog, so the page
    // is answered when the user closes it, not when it opens.
    showMessageDialog(title != args.end() && title->is_string() ? title->get<std::string>() : config_.productName,
                      message->get<std::string>(), std::move(reply));
  };
  return table;
}

// Returns at once while the main loop keeps running; the reply is called from the "response"
// handler. The response code is ignored because the OK button and closing the dialog both count as
// done.
void GtkShell::showMessageDialog(const std::string& title, const std::string& message, Reply reply) {
  // The message goes in as an argument to "%s", so a percent sign in it, as in "50% done", is
  // shown as it is and not read as a format.
  GtkWidget* dialog = gtk_message_dialog_new(window_, GTK_DIALOG_MODAL, GTK_MESSAGE_INFO, GTK_BUTTONS_OK, "%s",
                                             message.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
  // Kept on the heap until the dialog is destroyed and its handler released, when GLib calls the
  // deleting function given below.
  auto* pending = new Reply(std::move(reply));
  g_signal_connect_data(dialog, "response", G_CALLBACK(+[](GtkDialog* d, gint, gpointer data) {
                          (*static_cast<Reply*>(data))(CommandResult::success(nullptr));
                          gtk_widget_destroy(GTK_WIDGET(d));
                        }),
                        pending, [](gpointer data, GClosure*) { delete static_cast<Reply*>(data); },
                        GConnectFlags{});
  gtk_widget_show(dialog);
}

// Must run on the main loop. It shows the dialog without waiting and later calls `done` with the
// chosen path, or with nullopt when there is none.
void GtkShell::openFileChooser(const std::vector<FileFilter>& filters,
                               std::function<void(std::optional<std::string>)> done,
                               const std::optional<std::string>& saveName) {
  GtkFileChooserNative* chooser =
      saveName ? gtk_file_chooser_native_new("Save", window_, GTK_FILE_CHOOSER_ACTION_SAVE, "_Save", "_Cancel")
               : gtk_file_chooser_native_new("Open", window_, GTK_FILE_CHOOSER_ACTION_OPEN, "_Open", "_Cancel");
  if (saveName) {
    gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser), saveName->c_str());
    // The question about replacing an existing file is asked in the dialog itself, before a path
    // is reported to the caller.
    gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(chooser), TRUE);
  }
  for (const auto& filter : filters) {
    GtkFileFilter* f = gtk_file_filter_new();
    gtk_file_filter_set_name(f, filter.name.c_str());
    for (const auto& ext : filter.extensions) {
      // Extensions are expected without a dot: "json" becomes "*.json". Several extensions in one
      // filter match as alternatives.
      std::string pattern = "*." + ext;
      gtk_file_filter_add_pattern(f, pattern.c_str());
    }
    // The chooser takes over the filter's floating reference, so the filter is not released here.
    gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(chooser), f);
  }
  using Done = std::function<void(std::optional<std::string>)>;
  g_signal_connect_data(chooser, "response", G_CALLBACK(+[](GtkNativeDialog* dialog, gint response, gpointer data) {
                          std::optional<std::string> path;
                          if (response == GTK_RESPONSE_ACCEPT) {
                            g_autofree char* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
                            // Cancelling, closing the dialog and choosing something without a
                            // local path all leave `path` empty.
                            if (name) path = name;
                          }
                          (*static_cast<Done*>(data))(std::move(path));
                          // A native chooser is not a widget and no window owns it. The reference
                          // from its creation keeps it alive until this point, and dropping it
                          // also frees the stored callback.
                          g_object_unref(dialog);
                        }),
                        new Done(std::move(done)), [](gpointer data, GClosure*) { delete static_cast<Done*>(data); },
                        GConnectFlags{});
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

// Starts the program again (with the arguments the start-up chose, never the
// app link it was opened with); the caller then ends this one.
std::optional<std::string> GtkShell::restart() {
  auto self = ownProgramPath();
  if (!self) return std::string("cannot find the program's own path");
  // A copy, because the argument array needs writable strings. Its pointers lead into `self` and
  // `args`, so neither may change before the spawn call returns.
  std::vector<std::string> args = config_.restartArguments;
  std::vector<char*> argv{self->data()};
  for (auto& arg : args) argv.push_back(arg.data());
  // GLib finds the end of the array by this null: one restart argument "a" gives {path, "a",
  // null}.
  argv.push_back(nullptr);
  GError* error = nullptr;
  // The null directory and environment let the new process inherit this one's, so variables such
  // as VCC_PAGE_RENDERING still apply after a restart.
  if (!g_spawn_async(nullptr, argv.data(), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr, &error)) {
    return errorText(error);
  }
  return std::nullopt;
}

// Does nothing in a build without VCC_AUTOMATION, whatever the configuration says. Called after
// the context exists and before run creates the view that a session controls.
void GtkShell::enableAutomation() {
#ifdef VCC_AUTOMATION
  webkit_web_context_set_automation_allowed(context_, TRUE);
  g_signal_connect(context_, "automation-started", G_CALLBACK(onAutomationStarted), this);
#endif
}

void GtkShell::onAutomationStarted(WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
  auto* shell = static_cast<GtkShell*>(self);
  unsigned major = 0, minor = 0, micro = 0;
  // Parts that cannot be read keep their zero: "1.4" gives 1, 4, 0, and "1.4.2-beta" gives 1, 4,
  // 2.
  std::sscanf(shell->config_.version.c_str(), "%u.%u.%u", &major, &minor, &micro);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, shell->config_.productName.c_str());
  webkit_application_info_set_version(info, major, minor, micro);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  // A session asking for a view gets the app's existing one, not a new one, so it drives the real
  // window. WebKit accepts it because run created it as controlled by automation.
  g_signal_connect(session, "create-web-view", G_CALLBACK(+[](WebKitAutomationSession*, gpointer self) {
                     return static_cast<GtkShell*>(self)->view_;
                   }),
                   self);
}

}  // namespace

// Creates no GTK objects yet; they wait for start and run, which leaves room to install the
// commands, the hook and the observer first.
std::unique_ptr<Shell> createShell() { return std::make_unique<GtkShell>(); }

}  // namespace vcc::shell
