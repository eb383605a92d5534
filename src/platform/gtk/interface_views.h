// InterfaceViews: the interface shown in one WebKitGTK view per application
// window, and the WebKitGTK side of the bridge between those pages and the
// core (the bridge itself is platform/shared/bridge_endpoint.h).
//
// The windows belong to the window shell (top_level_windows.h); each asks
// for the view of its label and is filled by it. All views share one web
// process (each later view is created "related" to the first), one persisted
// website data store (so localStorage is shared and survives restarts) and
// one custom URI scheme serving the interface documents
// (interface_documents.h). Navigation elsewhere is refused; only links the
// user follows to web or mail addresses go to the default application. A
// view whose web process ends is reloaded.
//
// Threading: built, used and destroyed on the GTK event-loop thread. emit()
// may be called from any thread: events are queued through MainThread.
// Commands run on a WorkerPool; their replies go back through the same
// MainThread queue as events, so a command's events reach every view before
// its reply.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/event_sink.h"
#include "platform/gtk/interface_documents.h"
#include "platform/gtk/main_thread.h"
#include "platform/shared/bridge_endpoint.h"
#include "platform/shared/worker_pool.h"
#include "platform/window_definitions.h"

namespace vyn::gtk {

// Settles what the web engine reads from the environment when the first web
// context is made. Call once at start-up, before GTK and before any other
// thread starts (it may change the process's environment).
void prepare_web_engine();

// How a program is started for a link the user follows: on `display`, with
// the session's environment rather than the switches prepare_web_engine()
// added for this process. The caller unrefs it.
GAppLaunchContext* link_launch_context(GdkDisplay* display);

class InterfaceViews final : public EventSink {
 public:
  using CommandRunner = shared::BridgeEndpoint::CommandRunner;
  using UriOpener = std::function<void(GtkWindow* parent, const std::string& uri)>;
  // Performs a page's own window operation on the window `label` (see
  // shared::BridgeEndpoint::Hooks::window_operation).
  using WindowOperationHandler =
      std::function<Outcome<Json>(std::string_view label, shared::WindowOperation operation)>;

  struct Options {
    AssetSource assets;                     // the interface documents
    std::filesystem::path data_directory;   // website data (localStorage), persisted
    std::filesystem::path cache_directory;  // website caches
    UriOpener open_externally;              // empty: the user's default application
    int command_threads = 4;
    shared::MediaFolders media;  // the pictures the pages show
  };

  // A page's window operations go to `window_operation` (empty: they are
  // refused). Fails when the website data folder cannot be made.
  static std::expected<std::unique_ptr<InterfaceViews>, std::string> create(
      MainThread& main, Options options, WindowOperationHandler window_operation);
  ~InterfaceViews() override;
  InterfaceViews(const InterfaceViews&) = delete;
  InterfaceViews& operator=(const InterfaceViews&) = delete;

  // --- The window shell's side (event-loop thread) ------------------------------
  // A view of the interface for the window of `definition`, in `window`: the
  // widget the window is to hold. Attaching a label again replaces its view.
  GtkWidget* attach(const WindowDefinition& definition, GtkWindow* window);
  // The window of `label` is being destroyed: its view no longer hears events.
  void detach(std::string_view label);
  // The page hears of it through its resize listeners.
  void window_state_changed(std::string_view label, bool maximized);

  // Commands received before this is set wait and run once it is.
  void set_command_runner(CommandRunner runner);
  // Stops the command workers (running commands finish; their replies are
  // dropped once MainThread is closed). Call before the core goes away.
  void stop_commands();

  // The view of `label`, or nullptr (event-loop thread).
  WebKitWebView* web_view(std::string_view label);
  // How many views have finished loading their document at least once.
  int loaded_views() const { return loaded_views_; }

  // --- EventSink (any thread) ---------------------------------------------------
  void emit(std::string_view event, const CompactJson& payload) override;

 private:
  struct View;
  struct PendingReply;
  InterfaceViews(MainThread& main, Options options, WindowOperationHandler window_operation);

  std::expected<void, std::string> build();
  void make_context();
  void make_settings();
  WebKitUserContentManager* make_content(View& view);
  WebKitWebView* make_web_view(WebKitUserContentManager* content);
  void connect(View& view);
  View* find(std::string_view label);
  void close_view(View& view);

  // The bridge's WebKitGTK side: each message is answered through its reply
  // object, held until then.
  void on_message(View& view, JSCValue* value, WebKitScriptMessageReply* reply);
  void answer(uint64_t reply_id, const std::string& text);
  void deliver_to_all(const std::string& script);

  static gboolean decide_policy(WebKitWebView* web_view, WebKitPolicyDecision* decision,
                                WebKitPolicyDecisionType type, gpointer view);
  static gboolean message_received(WebKitUserContentManager*, JSCValue* value,
                                   WebKitScriptMessageReply* reply, gpointer view);
  static gboolean web_process_terminated(WebKitWebView* web_view,
                                         WebKitWebProcessTerminationReason reason, gpointer view);
  static void load_changed(WebKitWebView* web_view, WebKitLoadEvent event, gpointer view);

  MainThread& main_;
  Options options_;
  shared::WorkerPool workers_;
  WebKitWebContext* context_ = nullptr;
  WebKitSettings* settings_ = nullptr;
  WebKitWebView* first_view_ = nullptr;  // the one whose web process every view shares
  std::map<std::string, std::unique_ptr<View>, std::less<>> views_;
  std::vector<std::unique_ptr<View>> closed_views_;  // kept until shutdown: signal data
  int loaded_views_ = 0;
  uint64_t next_reply_id_ = 1;
  std::map<uint64_t, std::unique_ptr<PendingReply>> pending_replies_;
  shared::BridgeEndpoint endpoint_;
};

}  // namespace vyn::gtk
