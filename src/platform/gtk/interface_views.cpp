#include "platform/gtk/interface_views.h"

#include <iostream>
#include <system_error>

#include "common/os_files.h"
#include "platform/linux/glib_error.h"
#include "platform/shared/bridge_script.h"

namespace vyn::gtk {

struct InterfaceViews::View {
  InterfaceViews* owner = nullptr;
  std::string label;
  GtkWindow* window = nullptr;        // the window it fills
  WebKitWebView* web_view = nullptr;  // one reference of our own
  WebKitUserContentManager* content = nullptr;
  bool loaded_once = false;
};

// A reply the page is waiting for; held on the event-loop thread only.
// Released unanswered, it settles the page's promise with undefined.
struct InterfaceViews::PendingReply {
  WebKitScriptMessageReply* reply;
  JSCContext* context;
  ~PendingReply() {
    webkit_script_message_reply_unref(reply);
    g_object_unref(context);
  }
};

namespace {

// How often the web process weighs its own memory (WebKit's default: 30 s),
// when the engine's memory monitor is on (see prepare_web_engine).
constexpr double kMemoryCheckSeconds = 5 * 60;

// WebKit's UI process keeps a thread that reads the system's memory figures
// every 5 s, for as long as the program runs, to tell the web processes to
// drop their caches once the system is 95% full: 12 wake-ups a minute, more
// than everything else the idle app does together. The four documents hold
// a few MiB of caches, so the app turns that monitor off, which also stops
// the web process's own periodic weighing. WebKit reads the switch once,
// when the first web context is made.
constexpr const char* kEngineMemoryMonitorSwitch = "WEBKIT_DISABLE_MEMORY_PRESSURE_MONITOR";
// Whether prepare_web_engine() set the switch (a value the user set is the
// user's, and is passed on as it is).
bool engine_switch_set_here = false;

void open_with_default_application(GtkWindow* parent, const std::string& uri) {
  GdkDisplay* display =
      parent != nullptr ? gtk_widget_get_display(GTK_WIDGET(parent)) : gdk_display_get_default();
  GAppLaunchContext* context = link_launch_context(display);
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(uri.c_str(), context, &error)) {
    std::cerr << "[vyn] Could not open " << uri << ": " << take_error_text(error) << '\n'
              << std::flush;
  }
  g_object_unref(context);
}

// The interface is laid out for its windows and is never zoomed. WebKitGTK
// has no setting to turn its touchpad pinch off, so a handler of the view's
// "event" signal, which runs before the view's own handling, takes the pinch
// (and Ctrl with the wheel, the zoom gesture of desktop browsers, so a page
// never sees it either). Two-finger scrolling arrives as plain scroll events
// and passes.
gboolean refuse_zoom(GtkWidget*, GdkEvent* event, gpointer) {
  switch (gdk_event_get_event_type(event)) {
    case GDK_TOUCHPAD_PINCH:
      return TRUE;
    case GDK_SCROLL:
      return (event->scroll.state & GDK_CONTROL_MASK) != 0 ? TRUE : FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

void prepare_web_engine() {
  if (g_getenv(kEngineMemoryMonitorSwitch) != nullptr) return;
  g_setenv(kEngineMemoryMonitorSwitch, "1", TRUE);
  engine_switch_set_here = true;
}

// A browser started for a link keeps its own memory monitor.
GAppLaunchContext* link_launch_context(GdkDisplay* display) {
  GdkAppLaunchContext* context = gdk_display_get_app_launch_context(display);
  gdk_app_launch_context_set_timestamp(context, GDK_CURRENT_TIME);
  if (engine_switch_set_here) {
    g_app_launch_context_unsetenv(G_APP_LAUNCH_CONTEXT(context), kEngineMemoryMonitorSwitch);
  }
  return G_APP_LAUNCH_CONTEXT(context);
}

// --- Building ----------------------------------------------------------------

InterfaceViews::InterfaceViews(MainThread& main, Options options,
                               WindowOperationHandler window_operation)
    : main_(main),
      options_(std::move(options)),
      workers_(options_.command_threads),
      endpoint_(
          shared::BridgeTransport::kScriptMessageWithReply, kOrigin, *this,
          shared::BridgeEndpoint::Hooks{
              .reply = [this](const shared::BridgeEndpoint::Caller& caller,
                              const std::string& text) { answer(caller.mark, text); },
              .abandon =
                  [this](const shared::BridgeEndpoint::Caller& caller) {
                    pending_replies_.erase(caller.mark);
                  },
              .post_to_main =
                  [thread = &main](std::function<void()> task) {
                    return thread->post(std::move(task));
                  },
              .run_in_background =
                  [this](std::function<void()> task) { return workers_.submit(std::move(task)); },
              .window_operation = std::move(window_operation),
          }) {
  if (!options_.open_externally) options_.open_externally = open_with_default_application;
}

std::expected<std::unique_ptr<InterfaceViews>, std::string> InterfaceViews::create(
    MainThread& main, Options options, WindowOperationHandler window_operation) {
  std::unique_ptr<InterfaceViews> views(
      new InterfaceViews(main, std::move(options), std::move(window_operation)));
  if (auto built = views->build(); !built) return std::unexpected(built.error());
  return views;
}

InterfaceViews::~InterfaceViews() {
  workers_.stop();
  pending_replies_.clear();
  for (auto& [label, view] : views_) close_view(*view);
  views_.clear();
  for (auto& view : closed_views_) close_view(*view);
  closed_views_.clear();
  if (settings_ != nullptr) g_object_unref(settings_);
  if (context_ != nullptr) g_object_unref(context_);
}

std::expected<void, std::string> InterfaceViews::build() {
  std::error_code error;
  std::filesystem::create_directories(options_.data_directory, error);
  if (error) {
    return std::unexpected("Failed to create the web view data folder: " + os::error_text(error));
  }
  std::filesystem::create_directories(options_.cache_directory, error);
  make_context();
  make_settings();
  return {};
}

void InterfaceViews::make_context() {
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
      "base-data-directory", options_.data_directory.c_str(), "base-cache-directory",
      options_.cache_directory.c_str(), nullptr);
  // With the engine's memory monitor left on (a user who set its switch),
  // the web process measures its own memory (a walk of /proc/self/smaps,
  // some 30,000 lines and about 10 ms for the four documents) to compare it
  // with limits in the gigabytes, every 30 s by default. The documents are
  // ours and small; every few minutes is plenty.
  WebKitMemoryPressureSettings* memory = webkit_memory_pressure_settings_new();
  webkit_memory_pressure_settings_set_poll_interval(memory, kMemoryCheckSeconds);
  context_ = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data,
                                             "memory-pressure-settings", memory, nullptr));
  webkit_memory_pressure_settings_free(memory);
  g_object_unref(data);
  // Four small documents from memory: no page cache or disk cache to speak of.
  webkit_web_context_set_cache_model(context_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  serve_interface_documents(context_, options_.assets, options_.media);
}

void InterfaceViews::make_settings() {
  settings_ = webkit_settings_new();
  webkit_settings_set_javascript_can_open_windows_automatically(settings_, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings_, FALSE);
  webkit_settings_set_allow_file_access_from_file_urls(settings_, FALSE);
  webkit_settings_set_allow_universal_access_from_file_urls(settings_, FALSE);
  webkit_settings_set_enable_developer_extras(settings_, g_getenv("VYN_DEVTOOLS") != nullptr);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings_,
                                                              g_getenv("VYN_CONSOLE") != nullptr);
  // Small, mostly still pages: drawn without GPU compositing they take about
  // 95 MiB less and scroll and animate at least as evenly (bench/README.md).
  // VYN_WEBKIT_COMPOSITING=1 brings compositing back, to compare.
  if (g_strcmp0(g_getenv("VYN_WEBKIT_COMPOSITING"), "1") != 0) {
    webkit_settings_set_hardware_acceleration_policy(settings_,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
}

// --- Views -------------------------------------------------------------------

GtkWidget* InterfaceViews::attach(const WindowDefinition& definition, GtkWindow* window) {
  detach(definition.label);
  auto view = std::make_unique<View>();
  view->owner = this;
  view->label = std::string(definition.label);
  view->window = window;
  view->content = make_content(*view);
  view->web_view = make_web_view(view->content);
  if (definition.transparent) {
    const GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(view->web_view, &clear);
  }
  connect(*view);
  webkit_web_view_load_uri(view->web_view, kEntryUri);
  GtkWidget* widget = GTK_WIDGET(view->web_view);
  views_.emplace(view->label, std::move(view));
  return widget;
}

// The bridge script for the view's window, in place before any page script
// runs, and the handler its messages arrive at.
WebKitUserContentManager* InterfaceViews::make_content(View& view) {
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  const std::string script =
      shared::bridge_script(view.label, shared::BridgeTransport::kScriptMessageWithReply);
  WebKitUserScript* user_script =
      webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, user_script);
  webkit_user_script_unref(user_script);
  webkit_user_content_manager_register_script_message_handler_with_reply(
      content, shared::kMessageHandler, nullptr);
  g_signal_connect(content, "script-message-with-reply-received::vyn",
                   G_CALLBACK(&InterfaceViews::message_received), &view);
  return content;
}

WebKitWebView* InterfaceViews::make_web_view(WebKitUserContentManager* content) {
  // Every view after the first shares the first one's web process.
  GObject* object =
      first_view_ == nullptr
          ? G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "settings",
                                  settings_, "user-content-manager", content, nullptr))
          : G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", first_view_, "settings",
                                  settings_, "user-content-manager", content, nullptr));
  // Ours as well as the window's: the view outlives its window's destruction
  // until the handlers below are gone.
  auto* web_view = WEBKIT_WEB_VIEW(g_object_ref_sink(object));
  if (first_view_ == nullptr) first_view_ = web_view;
  return web_view;
}

void InterfaceViews::connect(View& view) {
  g_signal_connect(view.web_view, "decide-policy", G_CALLBACK(&InterfaceViews::decide_policy),
                   &view);
  g_signal_connect(view.web_view, "web-process-terminated",
                   G_CALLBACK(&InterfaceViews::web_process_terminated), &view);
  g_signal_connect(view.web_view, "load-changed", G_CALLBACK(&InterfaceViews::load_changed), &view);
  g_signal_connect(view.web_view, "event", G_CALLBACK(&refuse_zoom), nullptr);
}

void InterfaceViews::detach(std::string_view label) {
  auto found = views_.find(label);
  if (found == views_.end()) return;
  closed_views_.push_back(std::move(found->second));
  views_.erase(found);
}

void InterfaceViews::close_view(View& view) {
  g_signal_handlers_disconnect_by_data(view.web_view, &view);
  g_signal_handlers_disconnect_by_data(view.content, &view);
  g_object_unref(view.web_view);
  g_object_unref(view.content);
}

InterfaceViews::View* InterfaceViews::find(std::string_view label) {
  auto found = views_.find(label);
  return found == views_.end() ? nullptr : found->second.get();
}

WebKitWebView* InterfaceViews::web_view(std::string_view label) {
  View* view = find(label);
  return view == nullptr ? nullptr : view->web_view;
}

void InterfaceViews::window_state_changed(std::string_view label, bool maximized) {
  View* view = find(label);
  if (view == nullptr) return;
  const std::string script = shared::resize_delivery_script(maximized);
  webkit_web_view_evaluate_javascript(view->web_view, script.c_str(), -1, nullptr, nullptr, nullptr,
                                      nullptr, nullptr);
}

// --- What the views report ---------------------------------------------------

gboolean InterfaceViews::decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                       WebKitPolicyDecisionType type, gpointer data) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
  }
  auto* view = static_cast<View*>(data);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const std::string uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && is_interface_uri(uri)) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  // Everything else leaves the interface: never inside a view. A link the
  // user followed goes to the default application, for web and mail
  // addresses only.
  webkit_policy_decision_ignore(decision);
  const bool by_user =
      webkit_navigation_action_is_user_gesture(action) ||
      webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED;
  if (by_user && may_open_externally(uri)) view->owner->options_.open_externally(view->window, uri);
  return TRUE;
}

gboolean InterfaceViews::web_process_terminated(WebKitWebView* web_view,
                                                WebKitWebProcessTerminationReason reason,
                                                gpointer data) {
  auto* view = static_cast<View*>(data);
  std::cerr << "[vyn] The web process of the " << view->label << " window ended ("
            << (reason == WEBKIT_WEB_PROCESS_CRASHED                 ? "crashed"
                : reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "memory limit"
                                                                     : "terminated")
            << "); reloading\n"
            << std::flush;
  webkit_web_view_load_uri(web_view, kEntryUri);
  return FALSE;
}

void InterfaceViews::load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* view = static_cast<View*>(data);
  if (event == WEBKIT_LOAD_FINISHED && !view->loaded_once) {
    view->loaded_once = true;
    ++view->owner->loaded_views_;
  }
}

// --- The bridge --------------------------------------------------------------

gboolean InterfaceViews::message_received(WebKitUserContentManager*, JSCValue* value,
                                          WebKitScriptMessageReply* reply, gpointer data) {
  auto* view = static_cast<View*>(data);
  view->owner->on_message(*view, value, reply);
  return TRUE;
}

void InterfaceViews::on_message(View& view, JSCValue* value, WebKitScriptMessageReply* reply) {
  const uint64_t id = next_reply_id_++;
  pending_replies_.emplace(id, std::unique_ptr<PendingReply>(new PendingReply{
                                   webkit_script_message_reply_ref(reply),
                                   JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)))}));
  // The page's bridge posts text; anything else is no message at all, and is
  // read as empty text.
  std::string text;
  if (jsc_value_is_string(value)) {
    gchar* posted = jsc_value_to_string(value);
    text = posted;
    g_free(posted);
  }
  const char* page = webkit_web_view_get_uri(view.web_view);
  endpoint_.receive({view.label, id}, page != nullptr ? page : "", text);
}

void InterfaceViews::answer(uint64_t reply_id, const std::string& text) {
  auto found = pending_replies_.find(reply_id);
  if (found == pending_replies_.end()) return;
  JSCValue* value = jsc_value_new_string(found->second->context, text.c_str());
  webkit_script_message_reply_return_value(found->second->reply, value);
  g_object_unref(value);
  pending_replies_.erase(found);
}

void InterfaceViews::set_command_runner(CommandRunner runner) {
  endpoint_.set_command_runner(std::move(runner));
}

void InterfaceViews::stop_commands() { workers_.stop(); }

// --- Events ------------------------------------------------------------------

void InterfaceViews::emit(std::string_view event, const CompactJson& payload) {
  std::string script = shared::event_delivery_script(event, payload);
  main_.post([this, script = std::move(script)] { deliver_to_all(script); });
}

void InterfaceViews::deliver_to_all(const std::string& script) {
  for (auto& [label, view] : views_) {
    webkit_web_view_evaluate_javascript(view->web_view, script.c_str(),
                                        static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
  }
}

}  // namespace vyn::gtk
