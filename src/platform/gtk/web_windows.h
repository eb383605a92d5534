// WebWindows: the four application windows, each a GTK window holding a
// WebKitGTK view of the embedded interface, and the bridge between those
// pages and the core.
//
// All four views share one web process (each later view is created "related"
// to the first), one persisted website data store (so localStorage is shared
// and survives restarts) and one custom URI scheme serving the interface
// documents. A view whose web process ends is reloaded.
//
// Threading: built, used and destroyed on the GTK event-loop thread. The
// WindowShell and EventSink methods may be called from any thread: they are
// marshalled through MainThread (window requests wait for their answer,
// events are queued). Commands run on a WorkerPool; their replies go back
// through the same MainThread queue as events, so a command's events reach
// every view before its reply.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/dispatcher.h"
#include "platform/event_sink.h"
#include "platform/gtk/interface_documents.h"
#include "platform/gtk/main_thread.h"
#include "platform/shared/worker_pool.h"
#include "platform/shared/bridge_request.h"
#include "platform/window_definitions.h"
#include "platform/window_shell.h"

namespace vyn::gtk {

// Settles what the web engine reads from the environment when the first web
// context is made. Call once at start-up, before GTK and before any other
// thread starts (it may change the process's environment).
void prepare_web_engine();

// How a program is started for a link the user follows: on `display`, with
// the session's environment rather than the switches prepare_web_engine()
// added for this process. The caller unrefs it.
GAppLaunchContext* link_launch_context(GdkDisplay* display);

class WebWindows final : public WindowShell, public EventSink {
 public:
  using CommandRunner = std::function<DispatchOutcome(std::string_view name, const Json& args)>;
  using UriOpener = std::function<void(GtkWindow* parent, const std::string& uri)>;

  struct Options {
    AssetSource assets;                     // the interface documents
    std::filesystem::path data_directory;   // website data (localStorage), persisted
    std::filesystem::path cache_directory;  // website caches
    UriOpener open_externally;              // empty: the user's default application
    int command_threads = 4;
    MainWindowAtStart main_window = MainWindowAtStart::Shown;  // Hidden: tray only
    // Event-loop thread: one of the windows gained the keyboard focus (it was
    // shown by its key, or the user came back to it).
    std::function<void()> on_focus;
  };

  static std::expected<std::unique_ptr<WebWindows>, std::string> create(MainThread& main,
                                                                        Options options);
  ~WebWindows() override;

  // Commands received before this is set wait and run once it is.
  void set_command_runner(CommandRunner runner);
  // Stops the command workers (running commands finish; their replies are
  // dropped once MainThread is closed). Call before the core goes away.
  void stop_commands();

  // --- WindowShell -----------------------------------------------------------
  bool exists(std::string_view label) override;
  Outcome<bool> is_visible(std::string_view label) override;
  Outcome<bool> is_maximized(std::string_view label) override;
  Status show(std::string_view label) override;
  Status hide(std::string_view label) override;
  Status minimize(std::string_view label) override;
  Status unminimize(std::string_view label) override;
  Status maximize(std::string_view label) override;
  Status unmaximize(std::string_view label) override;
  Status close(std::string_view label) override;
  Status focus(std::string_view label) override;
  Status set_always_on_top(std::string_view label, bool on_top) override;
  Status set_size(std::string_view label, LogicalSize size) override;
  Status set_position(std::string_view label, PhysicalPosition position) override;
  Status center(std::string_view label) override;

  // --- EventSink -------------------------------------------------------------
  void emit(std::string_view event, const CompactJson& payload) override;

  // --- Event-loop thread only: for the tray, the desktop app and tests --------
  GtkWindow* gtk_window(std::string_view label);
  WebKitWebView* web_view(std::string_view label);
  // How many views have finished loading their document at least once.
  int loaded_views() const { return loaded_views_; }
  // The application icon (the interface's "/icon.png", or a plain mark).
  GdkPixbuf* icon() const { return icon_; }

 private:
  struct View;
  struct PendingReply;
  explicit WebWindows(MainThread& main, Options options);

  std::expected<void, std::string> build();
  View* find(std::string_view label);
  // Runs `apply` on the event-loop thread on the window `label`, or fails
  // with "window not found: LABEL".
  template <typename T, typename Apply>
  Outcome<T> on_window(std::string_view label, Apply apply);

  void on_message(View& view, JSCValue* value, WebKitScriptMessageReply* reply);
  void run_command(uint64_t reply_id, std::string name, Json args);
  void answer(uint64_t reply_id, const Json& envelope);
  void answer_text(uint64_t reply_id, const std::string& envelope);
  Json window_op(View& view, shared::WindowOperation operation, bool& close_after);
  void deliver_to_all(const std::string& script);
  void forget(GtkWidget* window);

  static void serve(WebKitURISchemeRequest* request, gpointer self);
  static gboolean decide_policy(WebKitWebView* web_view, WebKitPolicyDecision* decision,
                                WebKitPolicyDecisionType type, gpointer view);
  static gboolean message_received(WebKitUserContentManager*, JSCValue* value,
                                   WebKitScriptMessageReply* reply, gpointer view);
  static gboolean web_process_terminated(WebKitWebView* web_view,
                                         WebKitWebProcessTerminationReason reason, gpointer view);
  static void load_changed(WebKitWebView* web_view, WebKitLoadEvent event, gpointer view);
  static gboolean window_state_changed(GtkWidget*, GdkEventWindowState* event, gpointer view);
  static gboolean window_focused(GtkWidget*, GdkEventFocus*, gpointer view);
  static void window_destroyed(GtkWidget* window, gpointer view);

  MainThread& main_;
  Options options_;
  shared::WorkerPool workers_;
  WebKitWebContext* context_ = nullptr;
  WebKitSettings* settings_ = nullptr;
  GdkPixbuf* icon_ = nullptr;
  std::map<std::string, std::unique_ptr<View>, std::less<>> views_;
  std::vector<std::unique_ptr<View>> closed_views_;  // kept until shutdown: signal data
  int loaded_views_ = 0;
  CommandRunner runner_;
  std::vector<std::pair<uint64_t, std::pair<std::string, Json>>> waiting_commands_;
  uint64_t next_reply_id_ = 1;
  std::map<uint64_t, std::unique_ptr<PendingReply>> pending_replies_;
};

}  // namespace vyn::gtk
