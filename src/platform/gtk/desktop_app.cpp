#include "platform/gtk/desktop_app.h"

#include <glib-unix.h>
#include <gtk/gtk.h>

#include <csignal>
#include <iostream>

#include "platform/application_id.h"
#include "platform/gtk/desktop_platform.h"
#include "platform/gtk/desktop_toggles.h"
#include "platform/gtk/display_backend.h"
#include "platform/gtk/single_instance.h"
#include "platform/linux/unix_command_socket.h"
#include "shortcuts/shortcut_handler.h"

namespace vyn::gtk {
namespace {

struct DesktopApp {
  GtkApplication* application = nullptr;
  MainWindowAtStart main_window = MainWindowAtStart::Shown;
  std::unique_ptr<DesktopSession> session;
  // Where `vyn <verb>` reaches this copy; none when it could not be opened.
  std::unique_ptr<UnixCommandServer> command_server;
  int exit_status = 0;
  std::unique_ptr<SingleInstance> single_instance;
  bool started = false;

  void quit(int status) {
    exit_status = status;
    g_application_quit(G_APPLICATION(application));
  }
};

// The folder start-up will use (resolve_data_folder), for the lock that
// guards it where no session bus tells a second copy from the first.
std::filesystem::path data_folder_to_lock() {
  if (auto resolved = xdg_application_data_folder()) return *resolved;
  std::error_code error;
  return std::filesystem::current_path(error) / ".vyn_data";
}

void show_main_window(DesktopApp& app) {
  if (!app.session) return;
  WindowShell& windows = app.session->desktop().platform().windows;
  if (!windows.exists(window_label::kMain)) return;
  (void)windows.show(window_label::kMain);
  (void)windows.unminimize(window_label::kMain);
  (void)windows.focus(window_label::kMain);
}

// The two global toggles as application actions, for desktops where keys
// cannot be taken (Wayland without a shortcuts portal): "gapplication action
// com.vyn.productivity toggle-quick-note" bound to a desktop shortcut does
// what the keys do.
void add_actions(DesktopApp& app) {
  for (const DesktopToggle& toggle : kDesktopToggles) {
    GSimpleAction* action = g_simple_action_new(std::string(toggle.action).c_str(), nullptr);
    g_object_set_data(G_OBJECT(action), "vyn-shortcut", const_cast<char*>(toggle.shortcut.data()));
    g_signal_connect(
        action, "activate", G_CALLBACK(+[](GSimpleAction* action, GVariant*, gpointer data) {
          auto* app = static_cast<DesktopApp*>(data);
          if (!app->session) return;
          const auto* text =
              static_cast<const char*>(g_object_get_data(G_OBJECT(action), "vyn-shortcut"));
          auto shortcut = shortcuts::parse(text);
          if (!shortcut) return;
          DesktopHotKeys& keys = app->session->desktop().hot_keys();
          keys.deliver(*shortcut, KeyState::Pressed);
          keys.deliver(*shortcut, KeyState::Released);
        }),
        &app);
    g_action_map_add_action(G_ACTION_MAP(app.application), G_ACTION(action));
    g_object_unref(action);
  }
  GSimpleAction* quit = g_simple_action_new("quit", nullptr);
  g_signal_connect(quit, "activate", G_CALLBACK(+[](GSimpleAction*, GVariant*, gpointer data) {
                     static_cast<DesktopApp*>(data)->quit(0);
                   }),
                   &app);
  g_action_map_add_action(G_ACTION_MAP(app.application), G_ACTION(quit));
  g_object_unref(quit);
}

// Runs the core's start-up once the loop turns, as the windows expect.
gboolean start_core(gpointer data) {
  auto* app = static_cast<DesktopApp*>(data);
  if (!app->session) return G_SOURCE_REMOVE;
  if (auto started = app->session->start(); !started) {
    app->quit(started.error().exit_status);
    return G_SOURCE_REMOVE;
  }
  // Opened once the core runs, so a command line that waits for the socket
  // finds the commands ready. The data folder is this copy's (the lock is held).
  const Dispatcher* dispatcher = &app->session->application()->dispatcher();
  auto socket = command_socket_path(app->session->application()->data_folder());
  Outcome<std::unique_ptr<UnixCommandServer>> server = failure(socket ? "" : socket.error());
  if (socket) {
    server =
        UnixCommandServer::open(*socket, [dispatcher](std::string_view name, const Json& args) {
          return dispatcher->dispatch(name, args);
        });
  }
  if (server) {
    app->command_server = std::move(*server);
  } else {
    std::cerr << "[vyn Command Line Warning] `vyn <verb>` cannot reach this copy: "
              << server.error() << '\n'
              << std::flush;
  }
  return G_SOURCE_REMOVE;
}

void activate(GtkApplication*, gpointer data) {
  auto* app = static_cast<DesktopApp*>(data);
  if (app->started) {
    // A second launch on the same session bus lands here.
    show_main_window(*app);
    return;
  }
  app->started = true;
  app->single_instance = SingleInstance::claim(data_folder_to_lock());
  if (!app->single_instance) {
    std::cerr << "vyn: another copy is already running on this data folder\n" << std::flush;
    app->quit(0);
    return;
  }
  DesktopPlatform::Options options;
  options.on_exit = [app](int status) { app->quit(status); };
  options.main_window = app->main_window;
  auto session = DesktopSession::create(std::move(options), std::cerr);
  if (!session) {
    std::cerr << "vyn: the window shell could not start: " << session.error() << '\n' << std::flush;
    app->quit(1);
    return;
  }
  app->session = std::move(*session);
  // The tray app lives on with every window hidden or closed.
  g_application_hold(G_APPLICATION(app->application));
  g_idle_add(&start_core, app);
}

gboolean on_signal(gpointer data) {
  static_cast<DesktopApp*>(data)->quit(0);
  return G_SOURCE_CONTINUE;
}

}  // namespace

int run_desktop(char* program, MainWindowAtStart main_window) {
  prepare_web_engine();
  // On GNOME only XWayland keeps the small windows above and in place.
  choose_display_backend();
  // GTK's own complaint ("cannot open display") tells a newcomer nothing
  // about what to do instead.
  if (!gtk_init_check(nullptr, nullptr)) {
    std::cerr << "vyn: no graphical session was found; `vyn --serve` runs vyn in a browser "
                 "instead\n"
              << std::flush;
    return 1;
  }
  DesktopApp app;
  app.main_window = main_window;
  GApplicationFlags flags = G_APPLICATION_DEFAULT_FLAGS;
  // Without a session bus there is no unique name to claim; the lock file
  // alone keeps a second copy off the data folder.
  if (GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
    g_object_unref(bus);
  } else {
    flags = G_APPLICATION_NON_UNIQUE;
  }
  app.application = gtk_application_new(kApplicationId, flags);
  add_actions(app);
  g_signal_connect(app.application, "activate", G_CALLBACK(&activate), &app);
  g_unix_signal_add(SIGINT, &on_signal, &app);
  g_unix_signal_add(SIGTERM, &on_signal, &app);
  // A hidden start (the session's autostart) while a copy already runs
  // leaves that copy as it is, instead of bringing its window up.
  if (main_window == MainWindowAtStart::Hidden &&
      g_application_register(G_APPLICATION(app.application), nullptr, nullptr) &&
      g_application_get_is_remote(G_APPLICATION(app.application))) {
    g_object_unref(app.application);
    return 0;
  }
  // Arguments are vyn's own; GApplication sees only the program name.
  char* arguments[] = {program, nullptr};
  const int status = g_application_run(G_APPLICATION(app.application), 1, arguments);
  // A command under way that waits for the event loop is released first.
  if (app.session) app.session->desktop().main_thread().close();
  app.command_server.reset();
  if (app.session) app.session->shut_down();
  app.session.reset();
  g_object_unref(app.application);
  app.single_instance.reset();
  return status != 0 ? status : app.exit_status;
}

}  // namespace vyn::gtk
