/*
 * Builds an undecorated GTK window with a WebKit view for each window definition, serves the pages
 * from memory, and connects them to the core. A page's message is stored as a numbered pending
 * reply, then answered at once, run on the worker pool, or held until a command runner is set.
 * Workers come back to the event loop through main_.post, because the views and pending replies
 * are used there without locks. Window requests name a window by label and are carried to the same
 * thread by on_window. prepare_web_engine has to run before create, which makes the web context.
 */
#include "platform/gtk/web_windows.h"

#include <iostream>
#include <system_error>

#include "common/strict_json.h"
#include "platform/shared/bridge_request.h"
#include "platform/shared/bridge_script.h"

namespace vyn::gtk {

// The state of one window, handed to the GTK and WebKit signal handlers as a raw pointer. It
// therefore has to keep its address: views_ and closed_views_ pass the owning pointer between
// them, and the object itself does not move.
struct WebWindows::View {
  WebWindows* owner = nullptr;
  // Points at the entry of window_definitions() the window was built from, not at a copy, so that
  // entry has to outlive the view.
  const WindowDefinition* definition = nullptr;
  std::string label;
  GtkWidget* window = nullptr;
  WebKitWebView* web_view = nullptr;
  // An owned reference, unlike window and web_view. The destructor drops it, also for a view whose
  // window was closed earlier.
  WebKitUserContentManager* content = nullptr;
  // Stays set after the first finished load, so a reload does not count the view in loaded_views_
  // a second time.
  bool loaded_once = false;
  // The maximized state last sent to the page, compared with each new window state event.
  bool last_maximized = false;
};

// A reply the page is waiting for; held on the event-loop thread only.
struct WebWindows::PendingReply {
  // Both pointers are references taken in on_message and released by the destructor. A copy of
  // this struct would release them twice, so it lives behind a unique_ptr.
  WebKitScriptMessageReply* reply;
  JSCContext* context;
  ~PendingReply() {
    webkit_script_message_reply_unref(reply);
    g_object_unref(context);
  }
};

namespace {

using shared::bridge_error_envelope;
using shared::ok_envelope;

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

// The plain application mark, used when the interface carries no icon.
GdkPixbuf* plain_icon() {
  // The caller owns the returned reference. The fill value is read as red, green, blue and alpha,
  // one byte each, so the last ff makes the square opaque.
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 128, 128);
  gdk_pixbuf_fill(pixbuf, 0x6355f6ff);
  return pixbuf;
}

// Returns a reference the caller owns on each path. A missing, unreadable or empty image falls
// back to the plain mark, so the result needs no separate error.
GdkPixbuf* load_icon(const AssetSource& assets) {
  std::optional<embedded::Asset> png = assets("/icon.png");
  if (!png) return plain_icon();
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  GdkPixbuf* pixbuf = nullptr;
  if (gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png->bytes.data()),
                              png->bytes.size(), nullptr) &&
      gdk_pixbuf_loader_close(loader, nullptr)) {
    pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    // The loader owns the pixbuf it returns; this extra reference keeps the image alive once the
    // loader is released below.
    if (pixbuf != nullptr) g_object_ref(pixbuf);
  } else {
    // A loader has to be closed before its last reference goes, also after a failed write. The
    // pixbuf stays null here, which selects the plain mark.
    gdk_pixbuf_loader_close(loader, nullptr);
  }
  g_object_unref(loader);
  return pixbuf != nullptr ? pixbuf : plain_icon();
}

// The handler used when the options bring none. A failed launch is only logged, so the caller does
// not learn of it. With no parent window the default display is used.
void open_with_default_application(GtkWindow* parent, const std::string& uri) {
  GdkDisplay* display =
      parent != nullptr ? gtk_widget_get_display(GTK_WIDGET(parent)) : gdk_display_get_default();
  GAppLaunchContext* context = link_launch_context(display);
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(uri.c_str(), context, &error)) {
    std::cerr << "[vyn] Could not open " << uri << ": " << error->message << '\n' << std::flush;
    g_error_free(error);
  }
  g_object_unref(context);
}

std::string not_found(std::string_view label) { return "window not found: " + std::string(label); }

// A window the user cannot resize. GTK would size a non-resizable window to
// its page's natural size (the laid-out content), so the size is pinned with
// equal minimum and maximum hints instead, which window managers read as
// "not resizable" just the same.
void fix_size(GtkWindow* window, LogicalSize size) {
  // For a size of 400 by 300 both bounds become 400 by 300. A later resize has to come through
  // here first, as in set_size, or the old bounds would hold the window at its former size.
  GdkGeometry geometry{};
  geometry.min_width = geometry.max_width = size.width;
  geometry.min_height = geometry.max_height = size.height;
  gtk_window_set_geometry_hints(window, nullptr, &geometry,
                                static_cast<GdkWindowHints>(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
  gtk_window_set_default_size(window, size.width, size.height);
}

// The result is used as a divisor in set_position, so it is kept at 1 or more.
int scale_of(GtkWidget* window) { return std::max(1, gtk_widget_get_scale_factor(window)); }

// The interface is laid out for its windows and is never zoomed. WebKitGTK
// has no setting to turn its touchpad pinch off, so a handler of the view's
// "event" signal, which runs before the view's own handling, takes the pinch
// (and Ctrl with the wheel, the zoom gesture of desktop browsers, so a page
// never sees it either). Two-finger scrolling arrives as plain scroll events
// and passes.
gboolean refuse_zoom(GtkWidget*, GdkEvent* event, gpointer) {
  // TRUE ends the handling of the event at this point, and FALSE lets it go on to the view. A
  // wheel turn alone scrolls the page; the same turn with Ctrl held is dropped.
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

WebWindows::WebWindows(MainThread& main, Options options)
    : main_(main), options_(std::move(options)), workers_(options_.command_threads) {
  // Filled in once here, so decide_policy can call the handler without testing it.
  if (!options_.open_externally) options_.open_externally = open_with_default_application;
}

// Construction only stores the options; the steps that can fail are in build. If build fails, the
// unique_ptr destroys the partly built object, so the destructor has to cope with settings_,
// context_ and icon_ still being null.
std::expected<std::unique_ptr<WebWindows>, std::string> WebWindows::create(MainThread& main,
                                                                           Options options) {
  std::unique_ptr<WebWindows> windows(new WebWindows(main, std::move(options)));
  if (auto built = windows->build(); !built) return std::unexpected(built.error());
  return windows;
}

// Call this early, while the program has a single thread, since changing the environment while
// another thread reads it is a data race. A variable that already exists is left alone whatever
// its value, and engine_switch_set_here then stays false.
void prepare_web_engine() {
  if (g_getenv(kEngineMemoryMonitorSwitch) != nullptr) return;
  g_setenv(kEngineMemoryMonitorSwitch, "1", TRUE);
  engine_switch_set_here = true;
}

// A browser started for a link keeps its own memory monitor.
GAppLaunchContext* link_launch_context(GdkDisplay* display) {
  // Returns a new reference that the caller has to release, as open_with_default_application does.
  // Only the environment of the launched program loses the switch; this process keeps it for its
  // own web processes.
  GdkAppLaunchContext* context = gdk_display_get_app_launch_context(display);
  gdk_app_launch_context_set_timestamp(context, GDK_CURRENT_TIME);
  if (engine_switch_set_here) {
    g_app_launch_context_unsetenv(G_APP_LAUNCH_CONTEXT(context), kEngineMemoryMonitorSwitch);
  }
  return G_APP_LAUNCH_CONTEXT(context);
}

// The workers are stopped before anything is released, because their jobs use this object. The
// pending replies go next, while the web views they came from still exist.
WebWindows::~WebWindows() {
  workers_.stop();
  pending_replies_.clear();
  for (auto& [label, view] : views_) {
    // The handlers have to be disconnected before the window is destroyed. Otherwise "destroy"
    // would reach forget, which erases from views_ while this loop is still walking it.
    g_signal_handlers_disconnect_by_data(view->window, view.get());
    g_signal_handlers_disconnect_by_data(view->web_view, view.get());
    g_signal_handlers_disconnect_by_data(view->content, view.get());
    gtk_widget_destroy(view->window);
    g_object_unref(view->content);
  }
  views_.clear();
  // The windows of these views are already destroyed, so the content manager is the one reference
  // left to drop.
  for (auto& view : closed_views_) g_object_unref(view->content);
  closed_views_.clear();
  if (settings_ != nullptr) g_object_unref(settings_);
  if (context_ != nullptr) g_object_unref(context_);
  if (icon_ != nullptr) g_object_unref(icon_);
}

// The steps depend on each other: folders, then the context that stores into them, then the scheme
// and the shared settings, then the windows. Failure to make the data folder returns before any
// GTK or WebKit object exists.
std::expected<void, std::string> WebWindows::build() {
  std::error_code error;
  std::filesystem::create_directories(options_.data_directory, error);
  if (error)
    return std::unexpected("Failed to create the web view data folder: " + error.message());
  std::filesystem::create_directories(options_.cache_directory, error);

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
  // Both properties can only be given while the context is being constructed, which is why it is
  // made with g_object_new. The context keeps what it needs of them, so the local references are
  // released right after.
  context_ = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data,
                                             "memory-pressure-settings", memory, nullptr));
  webkit_memory_pressure_settings_free(memory);
  g_object_unref(data);
  // Four small documents from memory: no page cache or disk cache to speak of.
  webkit_web_context_set_cache_model(context_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  // Registered before the first view loads kEntryUri, which serve has to answer. The context keeps
  // this object as a raw pointer for later requests.
  webkit_web_context_register_uri_scheme(context_, kScheme, &WebWindows::serve, this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
  // A custom scheme starts without the standing of https. The first call makes WebKit treat its
  // pages as coming from a secure origin, the second lets the scheme take part in CORS requests.
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);

  settings_ = webkit_settings_new();
  webkit_settings_set_javascript_can_open_windows_automatically(settings_, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings_, FALSE);
  webkit_settings_set_allow_file_access_from_file_urls(settings_, FALSE);
  webkit_settings_set_allow_universal_access_from_file_urls(settings_, FALSE);
  // Being set is enough for VYN_DEVTOOLS and VYN_CONSOLE: even the value 0 turns them on.
  // VYN_WEBKIT_COMPOSITING below differs and has to be exactly 1.
  webkit_settings_set_enable_developer_extras(settings_, g_getenv("VYN_DEVTOOLS") != nullptr);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings_,
                                                              g_getenv("VYN_CONSOLE") != nullptr);
  // Small, mostly still pages: drawn without GPU compositing they take about
  // 95 MiB less and scroll and animate at least as evenly (bench/README.md).
  // VYN_WEBKIT_COMPOSITING=1 brings compositing back, to compare.
  if (g_strcmp0(g_getenv("VYN_WEBKIT_COMPOSITING"), "1") != 0) {
    // g_strcmp0 accepts the null of an unset variable and finds it unequal to 1, so compositing is
    // off by default.
    webkit_settings_set_hardware_acceleration_policy(settings_,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }

  // Loaded once before the loop, since each window is given this same image; the reference is
  // released in the destructor.
  icon_ = load_icon(options_.assets);

  // Borrowed from the first view built. It supplies the web process for the later ones and also
  // marks whether a first one exists.
  WebKitWebView* first = nullptr;
  for (const WindowDefinition& definition : window_definitions()) {
    auto view = std::make_unique<View>();
    view->owner = this;
    view->definition = &definition;
    view->label = std::string(definition.label);

    // Each window needs a content manager of its own, because the script added to it carries that
    // window's label. With a shared one, a page could not be told apart from its neighbours.
    view->content = webkit_user_content_manager_new();
    const std::string script =
        shared::bridge_script(definition.label, shared::BridgeTransport::kScriptMessageWithReply);
    // Injected at document start, so the bridge is in place before the page's own scripts run.
    // Only the top frame receives it; a nested frame gets no bridge.
    WebKitUserScript* user_script =
        webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(view->content, user_script);
    webkit_user_script_unref(user_script);
    webkit_user_content_manager_register_script_message_handler_with_reply(
        view->content, shared::kMessageHandler, nullptr);
    // The part after the double colon is the handler's name, so it has to match
    // shared::kMessageHandler, registered above. If one changes without the other, messages from
    // the page no longer arrive here.
    g_signal_connect(view->content, "script-message-with-reply-received::vyn",
                     G_CALLBACK(&WebWindows::message_received), view.get());

    // Every view after the first shares the first one's web process.
    GObject* object =
        first == nullptr
            ? G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "settings",
                                    settings_, "user-content-manager", view->content, nullptr))
            : G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", first, "settings",
                                    settings_, "user-content-manager", view->content, nullptr));
    view->web_view = WEBKIT_WEB_VIEW(object);
    if (first == nullptr) first = view->web_view;
    g_signal_connect(view->web_view, "decide-policy", G_CALLBACK(&WebWindows::decide_policy),
                     view.get());
    g_signal_connect(view->web_view, "web-process-terminated",
                     G_CALLBACK(&WebWindows::web_process_terminated), view.get());
    g_signal_connect(view->web_view, "load-changed", G_CALLBACK(&WebWindows::load_changed),
                     view.get());

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    view->window = window;
    GtkWindow* gtk_window = GTK_WINDOW(window);
    gtk_window_set_title(gtk_window, std::string(definition.title).c_str());
    // Without a frame from the window manager, the page supplies the title bar: moving, minimizing
    // and closing reach the window through window_op.
    gtk_window_set_decorated(gtk_window, FALSE);
    gtk_window_set_icon(gtk_window, icon_);
    gtk_window_set_default_size(gtk_window, definition.size.width, definition.size.height);
    if (!definition.resizable) {
      fix_size(gtk_window, definition.size);
    } else if (definition.minimum_size) {
      // The minimum is requested on the web view, not on the window: a GTK window does not shrink
      // below what its child requests. Fixed windows skip this, as fix_size already gives them a
      // lower bound.
      gtk_widget_set_size_request(GTK_WIDGET(view->web_view), definition.minimum_size->width,
                                  definition.minimum_size->height);
    }
    if (definition.transparent) {
      // The visual has to be chosen before the window is realized, so before it is first shown. A
      // screen without an alpha channel gives null, and the window then keeps its default visual.
      if (GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window))) {
        gtk_widget_set_visual(window, visual);
      }
      // Transparency needs both layers cleared: this stops GTK from painting the theme's
      // background, and the clear colour below does the same for the web view.
      gtk_widget_set_app_paintable(window, TRUE);
      const GdkRGBA clear{0, 0, 0, 0};
      webkit_web_view_set_background_color(view->web_view, &clear);
    }
    gtk_window_set_keep_above(gtk_window, definition.always_on_top ? TRUE : FALSE);
    gtk_window_set_skip_taskbar_hint(gtk_window, definition.skip_taskbar ? TRUE : FALSE);
    gtk_window_set_skip_pager_hint(gtk_window, definition.skip_taskbar ? TRUE : FALSE);
    if (definition.centered) gtk_window_set_position(gtk_window, GTK_WIN_POS_CENTER);
    gtk_window_set_focus_on_map(gtk_window, TRUE);
    gtk_window_set_accept_focus(gtk_window, TRUE);
    // The container takes over the new view's floating reference, so the window owns it and
    // destroying the window destroys the view too.
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view->web_view));
    // The view is shown now while the window stays hidden, so showing the window later is enough
    // to make the page appear.
    gtk_widget_show(GTK_WIDGET(view->web_view));
    g_signal_connect(window, "window-state-event", G_CALLBACK(&WebWindows::window_state_changed),
                     view.get());
    g_signal_connect(window, "destroy", G_CALLBACK(&WebWindows::window_destroyed), view.get());
    g_signal_connect(window, "focus-in-event", G_CALLBACK(&WebWindows::window_focused), view.get());
    g_signal_connect(view->web_view, "event", G_CALLBACK(&refuse_zoom), nullptr);

    // The windows load the same address; the label in the injected script tells the page which
    // window it is in. Hidden windows load as well, so they are ready when shown.
    webkit_web_view_load_uri(view->web_view, kEntryUri);
    // The start option holds back the main window only. Other windows follow visible_at_start
    // alone.
    const bool hidden_main = definition.label == window_label::kMain &&
                             options_.main_window == MainWindowAtStart::Hidden;
    if (definition.visible_at_start && !hidden_main) gtk_widget_show(window);
    views_.emplace(view->label, std::move(view));
  }
  return {};
}

// --- Serving the documents ---------------------------------------------------

void WebWindows::serve(WebKitURISchemeRequest* request, gpointer self) {
  // WebKit calls this for a request to the registered scheme. Each path has to finish the request,
  // with an error or a response, or the page would keep waiting for it.
  auto* windows = static_cast<WebWindows*>(self);
  const std::string uri = webkit_uri_scheme_request_get_uri(request);
  std::optional<ServedDocument> document;
  // An address that is not an interface address never reaches serve_document; it leaves document
  // empty and ends as not found, just like an unknown path.
  if (is_interface_uri(uri)) {
    document =
        serve_document(windows->options_.assets, webkit_uri_scheme_request_get_path(request));
  }
  if (!document) {
    GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "Not found: %s", uri.c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  // Taken before the move below, after which the length of document->bytes can no longer be relied
  // on.
  const gsize size = document->bytes.size();
  // WebKit reads the stream after this function has returned, so the text moves to the heap. The
  // GBytes frees it through the lambda once the last reference, held by the stream, is gone.
  auto* owned = new std::string(std::move(document->bytes));
  GBytes* bytes = g_bytes_new_with_free_func(
      owned->data(), owned->size(), [](gpointer text) { delete static_cast<std::string*>(text); },
      owned);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  g_bytes_unref(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
  g_object_unref(stream);
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  webkit_uri_scheme_response_set_content_type(response, document->mime_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", document->mime_type.c_str());
  // The policy comes from serve_document together with the document, so each document can carry
  // its own.
  soup_message_headers_append(headers, "Content-Security-Policy",
                              document->content_security_policy.c_str());
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  // The response takes ownership of the headers, so they are not released here, unlike the stream
  // and the response.
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

// TRUE means the decision was made here, FALSE leaves it to WebKit, as for responses. For example,
// a clicked https link is ignored inside the view and then, if may_open_externally accepts it,
// handed to the desktop. An interface address navigates normally.
gboolean WebWindows::decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer data) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
  }
  auto* view = static_cast<View*>(data);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const std::string uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // The type is tested as well as the address, so a request for a new window is refused even for
  // an interface page.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && is_interface_uri(uri)) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  // Everything else leaves the interface: never inside a view. A link the
  // user followed goes to the default application, for web and mail
  // addresses only.
  webkit_policy_decision_ignore(decision);
  // Either mark is enough. A navigation the page starts by itself has neither, so it is dropped
  // without opening anything outside.
  const bool by_user =
      webkit_navigation_action_is_user_gesture(action) ||
      webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED;
  if (by_user && may_open_externally(uri)) {
    view->owner->options_.open_externally(GTK_WINDOW(view->window), uri);
  }
  return TRUE;
}

// The views share one web process, so its end concerns each of them, and each handler reloads its
// own page. The content manager outlives the process, so the reloaded page gets the bridge script
// again.
gboolean WebWindows::web_process_terminated(WebKitWebView* web_view,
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

// WebKit also reports a load as finished when it ended in an error, so loaded_views_ counts views
// whose first load is over, not pages known to have succeeded.
void WebWindows::load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* view = static_cast<View*>(data);
  if (event == WEBKIT_LOAD_FINISHED && !view->loaded_once) {
    view->loaded_once = true;
    ++view->owner->loaded_views_;
  }
}

gboolean WebWindows::window_focused(GtkWidget*, GdkEventFocus*, gpointer data) {
  auto* view = static_cast<View*>(data);
  if (view->owner->options_.on_focus) view->owner->options_.on_focus();
  return FALSE;  // GTK's own focus handling goes on
}

gboolean WebWindows::window_state_changed(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  auto* view = static_cast<View*>(data);
  // Tiling and fullscreen count as changes too, since they alter the window's layout without
  // maximizing it. Snapping a window to half the screen sends the script with false again, though
  // last_maximized was already false.
  const bool maximized = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
  if ((event->changed_mask &
       (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN | GDK_WINDOW_STATE_TILED)) != 0 ||
      maximized != view->last_maximized) {
    view->last_maximized = maximized;
    const std::string script = shared::resize_delivery_script(maximized);
    // A length of -1 means the text ends at its null byte. With no callback given, the script's
    // result is dropped.
    webkit_web_view_evaluate_javascript(view->web_view, script.c_str(), -1, nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
  }
  return FALSE;
}

void WebWindows::window_destroyed(GtkWidget* window, gpointer data) {
  static_cast<View*>(data)->owner->forget(window);
}

// Runs inside the window's "destroy" signal. The View is parked in closed_views_, not freed,
// because code further up the stack, such as the lambda in close, may still hold a reference to
// it. The loop has to return after the erase, which invalidates its iterator.
void WebWindows::forget(GtkWidget* window) {
  for (auto it = views_.begin(); it != views_.end(); ++it) {
    if (it->second->window == window) {
      closed_views_.push_back(std::move(it->second));
      views_.erase(it);
      return;
    }
  }
}

// --- The bridge --------------------------------------------------------------

gboolean WebWindows::message_received(WebKitUserContentManager*, JSCValue* value,
                                      WebKitScriptMessageReply* reply, gpointer data) {
  auto* view = static_cast<View*>(data);
  view->owner->on_message(*view, value, reply);
  return TRUE;
}

// The reply is stored before any check, so that each refusal below can be sent through answer like
// a normal result. WebKit lets a reply come later only if a reference is kept, which PendingReply
// does.
void WebWindows::on_message(View& view, JSCValue* value, WebKitScriptMessageReply* reply) {
  // Workers and posted tasks carry this number in place of a pointer, so one that finishes after
  // the entry is gone finds nothing and does no harm.
  const uint64_t id = next_reply_id_++;
  pending_replies_.emplace(id, std::unique_ptr<PendingReply>(new PendingReply{
                                   webkit_script_message_reply_ref(reply),
                                   JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)))}));

  // Only the interface documents reach the core.
  const char* page = webkit_web_view_get_uri(view.web_view);
  // The address is checked for each message, not once per view. It is null while the view has
  // loaded nothing, and that is refused too.
  if (page == nullptr || !is_interface_uri(page)) {
    answer(id, bridge_error_envelope("commands are served only to the interface documents"));
    return;
  }
  Json message;
  // A message that is not a string, or does not parse, leaves message as a JSON null, and
  // read_bridge_request decides what to make of it.
  if (jsc_value_is_string(value)) {
    // The same bounded reader as every other way in: a page cannot hand the
    // core a value nested deep enough to exhaust a stack.
    gchar* text = jsc_value_to_string(value);
    if (auto parsed = parse_strict_json(text)) message = std::move(*parsed);
    g_free(text);
  }
  std::expected<shared::BridgeRequest, Json> request = shared::read_bridge_request(message);
  if (!request) {
    answer(id, request.error());
    return;
  }
  switch (request->kind) {
    case shared::BridgeRequest::Kind::kInvoke:
      if (!runner_) {
        // No runner is set yet, so the command waits with its reply number and the page's promise
        // stays pending. set_command_runner starts these in the order they arrived.
        waiting_commands_.push_back({id, {std::move(request->name), std::move(request->value)}});
        return;
      }
      run_command(id, std::move(request->name), std::move(request->value));
      return;
    case shared::BridgeRequest::Kind::kEmit:
      emit(request->name, request->value);
      // Queued behind the event, so the emitter's promise settles after it.
      main_.post([this, id] { answer(id, ok_envelope(nullptr)); });
      return;
    case shared::BridgeRequest::Kind::kWindowOperation: {
      bool close_after = false;
      answer(id, window_op(view, request->operation, close_after));
      if (close_after) {
        // The answer is sent first and the close is posted, since closing here would destroy the
        // view whose signal handler is still running. The label is copied because the task looks
        // the window up afresh; if it is gone by then, the result is ignored.
        const std::string label = view.label;
        main_.post([this, label] { (void)close(label); });
      }
      return;
    }
  }
}

void WebWindows::run_command(uint64_t reply_id, std::string name, Json args) {
  // The job takes its own copy of the runner, so a worker never reads runner_ while the event loop
  // replaces it. The reply text is also made on the worker, which leaves the event loop only the
  // sending.
  CommandRunner runner = runner_;
  const bool queued =
      workers_.submit([this, runner, reply_id, name = std::move(name), args = std::move(args)] {
        std::string reply = shared::command_envelope_text(runner(name, args));
        // Behind every event the command emitted while it ran.
        main_.post([this, reply_id, reply = std::move(reply)] { answer_text(reply_id, reply); });
      });
  // A job the pool refused would never reach answer_text, so its entry is released here instead of
  // staying until the destructor.
  if (!queued) pending_replies_.erase(reply_id);
}

// Uses runner_ and waiting_commands_ without a lock, as on_message does, so it has to be called on
// the event-loop thread. The list is moved out before the loop, so each held command is started
// once.
void WebWindows::set_command_runner(CommandRunner runner) {
  runner_ = std::move(runner);
  auto waiting = std::move(waiting_commands_);
  waiting_commands_.clear();
  for (auto& [id, command] : waiting) run_command(id, command.first, std::move(command.second));
}

// The destructor stops the same pool again, so stopping it twice has to work.
void WebWindows::stop_commands() { workers_.stop(); }

// Writes compact JSON on one line. Bytes that are not valid UTF-8 are replaced, since the default
// handling would throw here, on the event-loop thread.
void WebWindows::answer(uint64_t reply_id, const Json& envelope) {
  answer_text(reply_id, envelope.dump(-1, ' ', false, Json::error_handler_t::replace));
}

// The entry is erased after sending, so a page gets at most one reply per message and a second
// call with the same number does nothing. The value is created in the JavaScript context the
// message came from.
void WebWindows::answer_text(uint64_t reply_id, const std::string& text) {
  auto found = pending_replies_.find(reply_id);
  if (found == pending_replies_.end()) return;
  JSCValue* value = jsc_value_new_string(found->second->context, text.c_str());
  webkit_script_message_reply_return_value(found->second->reply, value);
  g_object_unref(value);
  pending_replies_.erase(found);
}

// Acts on the window at once, except for a close, which it only reports through close_after so
// that on_message can answer first. Operations without a result of their own answer with a null
// value.
Json WebWindows::window_op(View& view, shared::WindowOperation operation, bool& close_after) {
  GtkWindow* window = GTK_WINDOW(view.window);
  switch (operation) {
    case shared::WindowOperation::kMinimize:
      gtk_window_iconify(window);
      break;
    case shared::WindowOperation::kMaximize:
      gtk_window_maximize(window);
      break;
    case shared::WindowOperation::kUnmaximize:
      gtk_window_unmaximize(window);
      break;
    case shared::WindowOperation::kToggleMaximize: {
      // The window manager applies the change later, so the answer is the state asked for, not one
      // read back. From a normal window maximized is false, maximizing is requested, and the page
      // receives true.
      const bool maximized = gtk_window_is_maximized(window);
      if (maximized) {
        gtk_window_unmaximize(window);
      } else {
        gtk_window_maximize(window);
      }
      return ok_envelope(!maximized);
    }
    case shared::WindowOperation::kIsMaximized:
      return ok_envelope(static_cast<bool>(gtk_window_is_maximized(window)));
    case shared::WindowOperation::kClose:
      close_after = true;
      break;
    case shared::WindowOperation::kStartDrag: {
      // The press that started this is already over in the page's eyes; the
      // window manager takes the pointer from here.
      GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(view.window));
      GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
      if (pointer == nullptr) return shared::error_envelope("no pointer to drag with");
      // The request arrives after the press; a button already released must
      // not start a drag that the next click would have to end.
      GdkModifierType buttons{};
      gdk_device_get_state(pointer, gtk_widget_get_window(view.window), nullptr, &buttons);
      // A quick click whose button is already up counts as success, so the page sees no error and
      // no move starts.
      if ((buttons & GDK_BUTTON1_MASK) == 0) return ok_envelope(nullptr);
      int x = 0;
      int y = 0;
      gdk_device_get_position(pointer, nullptr, &x, &y);
      // The 1 is the left button, the same one the mask above tests; letting go of it ends the
      // move. The position is in screen coordinates, as this call expects.
      gtk_window_begin_move_drag(window, 1, x, y, GDK_CURRENT_TIME);
      break;
    }
  }
  return ok_envelope(nullptr);
}

// --- Events ------------------------------------------------------------------

void WebWindows::emit(std::string_view event, const CompactJson& payload) {
  // The script is built before posting, so event and payload need not outlive the call. Posting
  // also keeps the order: a command that emits and then returns has its event delivered before its
  // reply.
  std::string script = shared::event_delivery_script(event, payload);
  main_.post([this, script = std::move(script)] { deliver_to_all(script); });
}

void WebWindows::deliver_to_all(const std::string& script) {
  // Goes to each open window, hidden ones included. Closed windows have left views_, so nothing is
  // sent to them.
  for (auto& [label, view] : views_) {
    webkit_web_view_evaluate_javascript(view->web_view, script.c_str(),
                                        static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
  }
}

// --- Window requests ---------------------------------------------------------

WebWindows::View* WebWindows::find(std::string_view label) {
  // Reads views_ without a lock, so it belongs on the event-loop thread. A window that was closed
  // is no longer found, because forget took it out of the table.
  auto found = views_.find(label);
  return found == views_.end() ? nullptr : found->second.get();
}

// The pointer is borrowed and valid only until the window is destroyed, so use it on the
// event-loop thread and do not keep it.
GtkWindow* WebWindows::gtk_window(std::string_view label) {
  View* view = find(label);
  return view == nullptr ? nullptr : GTK_WINDOW(view->window);
}

WebKitWebView* WebWindows::web_view(std::string_view label) {
  View* view = find(label);
  return view == nullptr ? nullptr : view->web_view;
}

// Runs apply on the event-loop thread and returns its result. The label is copied into a string
// for the task and looked up there, so a window closed in the meantime gives a "window not found"
// error and not a stale pointer.
template <typename T, typename Apply>
Outcome<T> WebWindows::on_window(std::string_view label, Apply apply) {
  std::string name(label);
  return main_.call<T>([this, name, apply]() -> Outcome<T> {
    View* view = find(name);
    if (view == nullptr) return std::unexpected(not_found(name));
    return apply(*view);
  });
}

// A call that cannot be carried out on the event loop also reads as false, so false does not prove
// that the window is gone.
bool WebWindows::exists(std::string_view label) {
  std::string name(label);
  return main_.call<bool>([this, name]() -> Outcome<bool> { return find(name) != nullptr; })
      .value_or(false);
}

// Reports whether the window was shown and not hidden since. A minimized window still counts as
// visible.
Outcome<bool> WebWindows::is_visible(std::string_view label) {
  return on_window<bool>(label, [](View& view) -> Outcome<bool> {
    return static_cast<bool>(gtk_widget_get_visible(view.window));
  });
}

// Gives the state GTK last heard from the window manager, so right after maximize it may still be
// false.
Outcome<bool> WebWindows::is_maximized(std::string_view label) {
  return on_window<bool>(label, [](View& view) -> Outcome<bool> {
    return static_cast<bool>(gtk_window_is_maximized(GTK_WINDOW(view.window)));
  });
}

Status WebWindows::show(std::string_view label) {
  return on_window<void>(label, [](View& view) -> Status {
    gtk_widget_show(view.window);
    return ok_status();
  });
}

// Only the window disappears: the view stays in views_, so its page remains loaded and still
// receives events.
Status WebWindows::hide(std::string_view label) {
  return on_window<void>(label, [](View& view) -> Status {
    gtk_widget_hide(view.window);
    return ok_status();
  });
}

Status WebWindows::minimize(std::string_view label) {
  return on_window<void>(label, [](View& view) -> Status {
    gtk_window_iconify(GTK_WINDOW(view.window));
    return ok_status();
  });
}

Status WebWindows::unminimize(std::string_view label) {
  return on_window<void>(label, [](View& view) -> Status {
    gtk_window_deiconify(GTK_WINDOW(view.window));
    return ok_status();
  });
}

Status WebWindows::maximize(std::string_view label) {
  return on_window<void>(label, [](View& view) -> Status {
    // fix_size gave such a window equal minimum and maximum sizes, which a maximized window could
    // not respect.
    if (!view.definition->resizable) return failure("the window is not resizable");
    gtk_window_maximize(GTK_WINDOW(view.window));
    return ok_status();
  });
}

Status WebWindows::unmaximize(std::string_view label) {
  return on_window<void>(label, [](View& view) -> Status {
    gtk_window_unmaximize(GTK_WINDOW(view.window));
    return ok_status();
  });
}

Status WebWindows::close(std::string_view label) {
  return on_window<void>(label, [](View& view) -> Status {
    // The label is free of its window once this returns, so a second close of the same label fails
    // with the "window not found" error.
    gtk_widget_destroy(view.window);  // "destroy" moves the view out of the table
    return ok_status();
  });
}

Status WebWindows::focus(std::string_view label) {
  return on_window<void>(label, [](View& view) -> Status {
    // Presenting a window would also show it, so a hidden one is refused and the caller has to use
    // show first.
    if (!gtk_widget_get_visible(view.window)) return failure("the window is hidden");
    // Outside the handling of an input event this time is GDK_CURRENT_TIME, and the window manager
    // may then decline to raise the window.
    gtk_window_present_with_time(GTK_WINDOW(view.window), gtk_get_current_event_time());
    // Puts the keyboard focus on the page itself, so typing reaches it without a click.
    gtk_widget_grab_focus(GTK_WIDGET(view.web_view));
    return ok_status();
  });
}

Status WebWindows::set_always_on_top(std::string_view label, bool on_top) {
  return on_window<void>(label, [on_top](View& view) -> Status {
    gtk_window_set_keep_above(GTK_WINDOW(view.window), on_top ? TRUE : FALSE);
    return ok_status();
  });
}

Status WebWindows::set_size(std::string_view label, LogicalSize size) {
  return on_window<void>(label, [size](View& view) -> Status {
    if (size.width <= 0 || size.height <= 0) return failure("the size must be positive");
    // The pinned bounds have to change before the resize; otherwise the old minimum and maximum
    // would undo it.
    if (!view.definition->resizable) fix_size(GTK_WINDOW(view.window), size);
    gtk_window_resize(GTK_WINDOW(view.window), size.width, size.height);
    return ok_status();
  });
}

Status WebWindows::set_position(std::string_view label, PhysicalPosition position) {
  return on_window<void>(label, [position](View& view) -> Status {
    // GTK places windows in logical pixels of the screen's scale.
    const int scale = scale_of(view.window);
    // At scale 2 the physical position 301, 200 becomes 150, 100: the odd pixel is lost, so
    // reading the position back may not give the same number.
    gtk_window_move(GTK_WINDOW(view.window), position.x / scale, position.y / scale);
    return ok_status();
  });
}

Status WebWindows::center(std::string_view label) {
  return on_window<void>(label, [](View& view) -> Status {
    GtkWindow* window = GTK_WINDOW(view.window);
    GdkDisplay* display = gtk_widget_get_display(view.window);
    GdkWindow* surface = gtk_widget_get_window(view.window);
    // A window that was never realized has no GdkWindow and so no monitor of its own. The primary
    // monitor is used then, or the first one where no primary is set.
    GdkMonitor* monitor = surface != nullptr ? gdk_display_get_monitor_at_window(display, surface)
                                             : gdk_display_get_primary_monitor(display);
    if (monitor == nullptr) monitor = gdk_display_get_monitor(display, 0);
    if (monitor == nullptr) return failure("no monitor to centre on");
    GdkRectangle area;
    gdk_monitor_get_workarea(monitor, &area);
    int width = 0;
    int height = 0;
    gtk_window_get_size(window, &width, &height);
    // The work area leaves out panels and starts at the monitor's own offset, which has to be
    // added. With x 1920, width 1920 and a window 800 wide, the left edge is 1920 + 560 = 2480. A
    // window wider than the area gets a negative share and sticks out on both sides.
    gtk_window_move(window, area.x + (area.width - width) / 2, area.y + (area.height - height) / 2);
    return ok_status();
  });
}

}  // namespace vyn::gtk
