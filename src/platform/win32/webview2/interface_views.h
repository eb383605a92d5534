// InterfaceViews: the interface shown in one WebView2 view per application
// window, and the WebView2 side of the bridge between those pages and the
// core (the bridge itself is platform/shared/bridge_endpoint.h).
//
// The windows belong to the window shell; each attaches the view of its
// label to its HWND (the view fills the window's client area) and tells the
// views when the window is resized, moved, shown, hidden, focused or
// (un)maximised. All views share one WebView2 environment, so one browser
// process and one user data folder (local storage is shared and persisted).
// The documents are served from memory to https://app.vyn.localhost/ with
// the program's Content-Security-Policy; navigation elsewhere is refused and
// only links the user follows to web or mail addresses go to the default
// program. A view whose page process ends is reloaded; when the browser
// process ends, the environment and every view are made again.
//
// Threading: built, used and destroyed on the main thread, which must be a
// COM single-threaded apartment (CoInitializeEx with
// COINIT_APARTMENTTHREADED) running a message loop. emit() may be called from
// any thread: events are queued through `post_to_main`. Commands run through
// `run_in_background`; their replies return through `post_to_main` too, so a
// command's events reach every view before its reply does. Destroy the views
// only once the threads that emit events have stopped.
#pragma once

#include <windows.h>

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/dispatcher.h"
#include "platform/event_sink.h"
#include "platform/shared/bridge_endpoint.h"
#include "platform/shared/interface_documents.h"
#include "platform/shared/interface_media.h"
#include "platform/status.h"
#include "platform/win32/webview2/com.h"
#include "platform/win32/webview2/runtime.h"

namespace vyn::win32::webview2 {

// The origin the interface documents are served under, and the entry page.
inline constexpr const char* kOrigin = "https://app.vyn.localhost";
inline constexpr const char* kEntryUri = "https://app.vyn.localhost/index.html";

class InterfaceViews final : public EventSink {
 public:
  using Task = std::function<void()>;
  using CommandRunner = shared::BridgeEndpoint::CommandRunner;
  // Performs a page's own window operation on the window `label` (never on
  // another); the answer is the operation's value (a boolean for
  // kIsMaximized and kToggleMaximize, else null) or its failure text.
  using WindowOperationHandler =
      std::function<Outcome<Json>(std::string_view label, shared::WindowOperation operation)>;
  // Starts creating an environment for `user_data_folder`; `handler` is
  // invoked later, on the main thread, with the outcome.
  using EnvironmentStarter =
      std::function<HRESULT(const std::wstring& user_data_folder,
                            ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler)>;

  struct Options {
    shared::AssetSource assets;                   // the interface documents
    std::filesystem::path user_data_folder;       // the views' own data (local storage, caches)
    std::function<bool(Task)> post_to_main;       // FIFO to the main thread; false once closed
    std::function<bool(Task)> run_in_background;  // the command workers; false once stopped
    WindowOperationHandler window_operation;
    // Hands a web or mail address to the user's default program (default:
    // ShellExecuteW "open"). Called on the main thread, outside any WebView2 callback.
    std::function<void(const std::string& uri)> open_externally;
    // One warning line (default: standard error).
    std::function<void(std::string_view line)> report;
    // The views cannot run any more (the runtime stopped starting). Default:
    // the line, a message box, and the message loop ended with status 1.
    std::function<void(const StartFailure& failure)> fatal;
    // Default: the installed runtime (find_installed_runtime + load_runtime).
    EnvironmentStarter start_environment;
    bool developer_tools = false;  // the inspector and its keys
    // The clock that bounds how often the browser process may be restarted.
    std::function<std::chrono::steady_clock::time_point()> now;
    // The pictures the pages show, under "/media/" (none when empty).
    shared::MediaFolders media;
  };

  // Finds the runtime and starts creating the environment; views attached
  // meanwhile appear once it is ready. Fails when no runtime is installed,
  // only too old a one is, or it cannot be started (report it with
  // report_start_failure and exit 1).
  static std::expected<std::unique_ptr<InterfaceViews>, StartFailure> create(Options options);
  ~InterfaceViews() override;
  InterfaceViews(const InterfaceViews&) = delete;
  InterfaceViews& operator=(const InterfaceViews&) = delete;

  // Commands received before this is set wait and run once it is.
  void set_command_runner(CommandRunner runner);

  // --- The window shell's side (main thread) --------------------------------------
  // Shows the interface for `label` in `parent`'s client area. `transparent`
  // windows get a transparent view background. Attaching a label again
  // replaces its view.
  void attach(std::string_view label, HWND parent, bool transparent);
  // The window is being destroyed: its view closes.
  void detach(std::string_view label);
  // After WM_SIZE: the view takes the new client area.
  void fit(std::string_view label);
  // After WM_MOVE (popups and accessibility follow the window).
  void parent_moved(std::string_view label);
  // The page hears of it through its resize listeners.
  void window_state_changed(std::string_view label, bool maximized);
  void set_visible(std::string_view label, bool visible);
  void focus(std::string_view label);

  // How many views have their page process running the interface's
  // document (navigated at least once since the view was made).
  int ready_views() const;

  // --- EventSink (any thread) -------------------------------------------------
  void emit(std::string_view event, const CompactJson& payload) override;

 private:
  struct View;
  explicit InterfaceViews(Options options);

  void start_environment();
  void on_environment(uint64_t generation, HRESULT result, ICoreWebView2Environment* environment);
  void create_controller(View& view);
  void on_controller(const std::string& label, uint64_t view_serial, uint64_t generation,
                     HRESULT result, ICoreWebView2Controller* controller);
  void configure(View& view);
  void schedule_restart(std::string reason);
  void restart_environment(std::string_view reason);
  void fail(std::string detail);
  View* find(std::string_view label);
  void close_view(View& view);
  void navigate(View& view);

  HRESULT serve(View& view, ICoreWebView2WebResourceRequestedEventArgs* args);
  // Whether a navigation loads the view's document or one of its frames.
  enum class Navigated { Document, Frame };
  HRESULT decide_navigation(View& view, ICoreWebView2NavigationStartingEventArgs* args,
                            Navigated navigated);
  HRESULT decide_new_window(ICoreWebView2NewWindowRequestedEventArgs* args);
  HRESULT receive(View& view, ICoreWebView2WebMessageReceivedEventArgs* args);
  HRESULT process_failed(View& view, ICoreWebView2ProcessFailedEventArgs* args);
  // The bridge's answer to `caller`, posted to its view unless the view
  // has loaded another document since.
  void answer(const shared::BridgeEndpoint::Caller& caller, const std::string& text);
  void post_message(View& view, const Json& message);
  void post_message_text(View& view, const std::string& message);
  void open_later(std::string uri);

  Options options_;
  std::wstring user_data_folder_;
  ComPtr<ICoreWebView2Environment> environment_;
  uint64_t generation_ = 0;  // environments started so far; stale callbacks are ignored
  uint64_t next_view_serial_ = 1;
  std::map<std::string, std::unique_ptr<View>, std::less<>> views_;
  std::vector<std::chrono::steady_clock::time_point> restarts_;
  bool failed_ = false;
  std::string failure_;
  bool started_ = false;  // create() has returned the views
  // Released with the object: callbacks queued to the main thread check it.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  shared::BridgeEndpoint endpoint_;
};

}  // namespace vyn::win32::webview2
