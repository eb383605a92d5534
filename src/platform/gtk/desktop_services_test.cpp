// The desktop's system services against a real X server and session bus:
// clipboard, notifications, global keys and the tray.
#include <fcntl.h>

#include <atomic>

#include "platform/gtk/desktop_clipboard.h"
#include "platform/gtk/desktop_notifier.h"
#include "platform/gtk/status_notifier_tray.h"
#include "platform/gtk/x11_hot_keys.h"
#include "support/desktop_test_support.h"
#include "support/fake_bus_service.h"

// Xlib's headers last: x11_keys.h takes their macros away.
#include <gdk/gdkx.h>

#include "support/x11_keys.h"

namespace vyn::testing {
namespace {

// --- Clipboard -----------------------------------------------------------------

TEST(DesktopClipboardTest, TextWrittenIsReadBack) {
  gtk::MainThread main;
  gtk::DesktopClipboard clipboard(main);
  for (const std::string text : {"plain", "héllo 🎯\nsecond line", ""}) {
    EXPECT_TRUE(off_main_thread([&] { return clipboard.write_text(text); }).has_value());
    const auto read = off_main_thread([&] { return clipboard.read_text(); });
    ASSERT_TRUE(read.has_value()) << read.error();
    EXPECT_EQ(*read, std::optional<std::string>(text));
  }
}

TEST(DesktopClipboardTest, PasswordManagerSecretsReadAsNoText) {
  gtk::MainThread main;
  gtk::DesktopClipboard clipboard(main);
  {
    PasswordManagerOffer secret("hunter2", "secret");
    EXPECT_EQ(off_main_thread([&] { return clipboard.read_text(); }),
              (Outcome<std::optional<std::string>>(std::nullopt)));
    EXPECT_EQ(secret.text_requests(), 0);
  }
  PasswordManagerOffer open("hunter2", "public");
  EXPECT_EQ(off_main_thread([&] { return clipboard.read_text(); }),
            (Outcome<std::optional<std::string>>(std::string("hunter2"))));
}

// Handles every event the X server has sent so far, such as the report of a
// new clipboard owner.
void settle() {
  gdk_display_sync(gdk_display_get_default());
  while (gtk_events_pending()) gtk_main_iteration();
}

// On X11 every new owner is reported, so the watcher reads only when told.
TEST(DesktopClipboardTest, EachNewOwnerIsReportedToTheChangeHandler) {
  gtk::MainThread main;
  gtk::DesktopClipboard clipboard(main);
  ASSERT_TRUE(clipboard.reports_changes());
  std::atomic<int> reports = 0;
  clipboard.set_change_handler([&] { ++reports; });
  settle();
  reports = 0;

  PasswordManagerOffer first("first", "public");
  settle();
  EXPECT_GE(reports.load(), 1);
  EXPECT_EQ(off_main_thread([&] { return clipboard.read_text(); }),
            (Outcome<std::optional<std::string>>(std::string("first"))));
  // Reading asks the owner and reports nothing itself.
  const int after_first = reports.load();
  settle();
  EXPECT_EQ(reports.load(), after_first);
  EXPECT_EQ(first.text_requests(), 1);

  // This program's own copies are reported at once.
  EXPECT_TRUE(off_main_thread([&] { return clipboard.write_text("written"); }).has_value());
  EXPECT_GT(reports.load(), after_first);

  clipboard.set_change_handler(nullptr);
  const int before_second = reports.load();
  PasswordManagerOffer second("second", "public");
  settle();
  EXPECT_EQ(reports.load(), before_second);
}

// Nothing of the clipboard is kept between reads: each read asks the owner.
TEST(DesktopClipboardTest, EveryReadAsksTheOwner) {
  gtk::MainThread main;
  gtk::DesktopClipboard clipboard(main);
  using Text = Outcome<std::optional<std::string>>;
  auto read = [&] { return off_main_thread([&] { return clipboard.read_text(); }); };
  PasswordManagerOffer offer("asked each time", "public");
  settle();
  EXPECT_EQ(read(), Text(std::string("asked each time")));
  EXPECT_EQ(read(), Text(std::string("asked each time")));
  EXPECT_EQ(offer.text_requests(), 2);
}

TEST(DesktopClipboardTest, AClosedLoopReleasesTheReader) {
  gtk::MainThread main;
  gtk::DesktopClipboard clipboard(main);
  main.close();
  // From another thread, as the watcher reads; nothing turns the loop.
  Outcome<std::optional<std::string>> read;
  std::thread([&] { read = clipboard.read_text(); }).join();
  ASSERT_FALSE(read.has_value());
  EXPECT_EQ(read.error(), gtk::kShuttingDown);
}

// --- Notifications -----------------------------------------------------------------

constexpr const char* kNotificationsXml = R"(<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
      <arg type="u" direction="out"/>
    </method>
  </interface>
</node>)";

TEST(DesktopNotifierTest, FailsWithTheBusErrorWhenNoServiceRuns) {
  gtk::DesktopNotifier notifier;
  const Status sent = notifier.notify("Focus Session Completed 🎯", "body");
  ASSERT_FALSE(sent.has_value());
  EXPECT_NE(sent.error().find("org.freedesktop.Notifications"), std::string::npos) << sent.error();
}

TEST(DesktopNotifierTest, SendsTitleAndBodyToTheNotificationService) {
  FakeBusService service("org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                         kNotificationsXml,
                         [](const std::string&, GVariant*) { return g_variant_new("(u)", 7u); });
  ASSERT_TRUE(service.serving());
  gtk::DesktopNotifier notifier;
  EXPECT_TRUE(notifier.notify("Focus Session Completed 🎯", "Great job! You completed: \"Write\"")
                  .has_value());
  const auto calls = service.calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].method, "Notify");
  EXPECT_NE(calls[0].parameters.find("'Focus Session Completed 🎯'"), std::string::npos)
      << calls[0].parameters;
  EXPECT_NE(calls[0].parameters.find("Great job! You completed: \"Write\""), std::string::npos)
      << calls[0].parameters;
}

// A real notification daemon (dunst) on the test's bus, ended with the test.
class Dunst {
 public:
  Dunst() {
    pid_ = fork();
    if (pid_ == 0) {
      const int null = ::open("/dev/null", O_WRONLY);
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
      execlp("dunst", "dunst", static_cast<char*>(nullptr));
      _exit(127);
    }
    bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  }
  ~Dunst() {
    if (bus_ != nullptr) g_object_unref(bus_);
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }

  bool serving() {
    return pump_until([&] {
      GVariant* owned =
          call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
               "NameHasOwner", g_variant_new("(s)", "org.freedesktop.Notifications"));
      gboolean yes = FALSE;
      if (owned != nullptr) {
        g_variant_get(owned, "(b)", &yes);
        g_variant_unref(owned);
      }
      return yes == TRUE;
    });
  }

  // The notices the daemon showed, as "summary | body": every notice shown
  // is closed first, as only closed ones enter its history.
  std::vector<std::string> shown() {
    if (GVariant* closed = call_dunst("NotificationCloseAll")) g_variant_unref(closed);
    std::vector<std::string> notices;
    GVariant* history = call_dunst("NotificationListHistory");
    if (history == nullptr) return notices;
    GVariantIter* entries = nullptr;
    g_variant_get(history, "(aa{sv})", &entries);
    GVariant* entry = nullptr;
    while (g_variant_iter_next(entries, "@a{sv}", &entry)) {
      const gchar* summary = "";
      const gchar* body = "";
      g_variant_lookup(entry, "summary", "&s", &summary);
      g_variant_lookup(entry, "body", "&s", &body);
      notices.push_back(std::string(summary) + " | " + body);
      g_variant_unref(entry);
    }
    g_variant_iter_free(entries);
    g_variant_unref(history);
    return notices;
  }

 private:
  GVariant* call_dunst(const char* method) {
    return call("org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                "org.dunstproject.cmd0", method, nullptr);
  }
  GVariant* call(const char* name, const char* path, const char* interface, const char* method,
                 GVariant* parameters) {
    return g_dbus_connection_call_sync(bus_, name, path, interface, method, parameters, nullptr,
                                       G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
  }

  pid_t pid_ = -1;
  GDBusConnection* bus_ = nullptr;
};

// The application in this process with its loops running: a focus session
// started from a page ends with a notice on the desktop.
class FocusNoticeTest : public DesktopFixture {
 protected:
  void SetUp() override {
    if (!on_path("dunst")) GTEST_SKIP() << "dunst is not installed";
    loops = BackgroundLoops::Run;
    DesktopFixture::SetUp();
  }
};

TEST_F(FocusNoticeTest, AFocusSessionEndsWithANoticeFromTheDaemon) {
  Dunst daemon;
  ASSERT_TRUE(daemon.serving());
  const Json started = run_in_page(view("main"), R"(
    const task = await window.__VYN__.invoke('create_task', {input: {title: 'Write'}});
    return await window.__VYN__.invoke('start_timer',
                                       {input: {taskId: task.ok.id, duration: 1}});)");
  ASSERT_EQ(started["ok"]["status"], "running") << started.dump();
  std::vector<std::string> shown;
  EXPECT_TRUE(pump_until([&] {
    shown = daemon.shown();
    return !shown.empty();
  }));
  EXPECT_EQ(shown, std::vector<std::string>{
                       "Focus Session Completed 🎯 | Great job! You completed: \"Write\""});
}

// The watcher's loop on the real desktop clipboard, started with history off
// in "settings.json": the clipboard's owner is asked nothing until history
// comes back on, and what it offered during the pause is not recorded.
class PausedClipboardWatchTest : public DesktopFixture {
 protected:
  void SetUp() override {
    const auto folder = home.path() / "data" / "com.vyn.productivity";
    std::filesystem::create_directories(folder);
    write_file(folder / "settings.json", R"({"history": false, "sensitiveContent": true})");
    loops = BackgroundLoops::Run;
    DesktopFixture::SetUp();
  }

  Json command(const std::string& name, const Json& args = Json::object()) {
    return off_main(
        [&] { return session->application()->dispatcher().dispatch(name, args).value.tree(); });
  }
};

TEST_F(PausedClipboardWatchTest, TheOwnerIsAskedNothingUntilHistoryComesBack) {
  PasswordManagerOffer paused("copied while paused", "public");
  ASSERT_TRUE(paused.owning());
  pump_for(1.2);  // more than two of the loop's intervals
  EXPECT_EQ(paused.text_requests(), 0);
  EXPECT_EQ(paused.hint_requests(), 0);

  command("update_settings", {{"input", {{"history", true}}}});
  ASSERT_TRUE(pump_until([&] { return paused.text_requests() > 0; }));
  pump_for(0.6);
  EXPECT_EQ(command("get_clipboard_history"), Json::array());

  PasswordManagerOffer after("copied after", "public");
  ASSERT_TRUE(pump_until([&] { return command("get_clipboard_history").size() == 1; }));
  EXPECT_EQ(command("get_clipboard_history")[0]["content"], "copied after");
}

// The watcher's loop on the real desktop clipboard with history on. Between
// owner reports it reads only every few minutes; a window of the program
// gaining the focus makes it read at once, so a text changed in place is in
// the history the user opens.
class ClipboardWatchTest : public PausedClipboardWatchTest {
 protected:
  void SetUp() override {
    loops = BackgroundLoops::Run;
    DesktopFixture::SetUp();
  }
  std::string newest() {
    const Json history = command("get_clipboard_history");
    return history.empty() ? std::string() : history[0]["content"].get<std::string>();
  }
};

TEST_F(ClipboardWatchTest, ATextChangedInPlaceIsReadWhenAWindowGainsTheFocus) {
  PasswordManagerOffer offer("first", "public");
  ASSERT_TRUE(offer.owning());
  ASSERT_TRUE(pump_until([&] { return newest() == "first"; }));
  pump_for(0.5);  // whatever focus the main window takes at start has come and gone

  offer.change_text_in_place("changed in place");
  pump_for(1.0);
  EXPECT_EQ(newest(), "first") << "read without an owner report or a focused window";

  WindowShell& shell = platform().windows;
  EXPECT_TRUE(off_main([&] { return shell.show("clipboard_panel"); }).has_value());
  EXPECT_TRUE(off_main([&] { return shell.focus("clipboard_panel"); }).has_value());
  EXPECT_TRUE(pump_until([&] { return newest() == "changed in place"; })) << newest();
}

// --- Global keys -----------------------------------------------------------------

struct KeyLog {
  std::vector<std::pair<std::string, KeyState>> seen;
};

TEST(X11HotKeysTest, GrabbedCombinationsReachTheHandlerOncePerPress) {
  gtk::X11HotKeys keys;
  ASSERT_TRUE(keys.grabs_keys());
  KeyLog log;
  keys.set_handler([&](const Shortcut& shortcut, KeyState state) {
    log.seen.emplace_back(shortcut.text_form(), state);
  });
  const Shortcut quick_note{true, true, false, false, "Space"};
  ASSERT_TRUE(keys.register_shortcut(quick_note).has_value());

  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  press_keys(display, {XK_Control_L, XK_Shift_L, XK_space});
  ASSERT_TRUE(pump_until([&] { return log.seen.size() == 2; }));
  EXPECT_EQ(log.seen[0], std::pair(std::string("shift+control+Space"), KeyState::Pressed));
  EXPECT_EQ(log.seen[1], std::pair(std::string("shift+control+Space"), KeyState::Released));

  // With Num Lock on, and again for a second press.
  press_keys(display, {XK_Num_Lock});
  press_keys(display, {XK_Control_L, XK_Shift_L, XK_space});
  press_keys(display, {XK_Num_Lock});
  EXPECT_TRUE(pump_until([&] { return log.seen.size() == 4; }));
  // Space alone is not the combination.
  press_keys(display, {XK_space});
  pump_for(0.2);
  EXPECT_EQ(log.seen.size(), 4u);
  XCloseDisplay(display);
}

// A press that moves the keyboard focus to a window of the program while the
// combination is held (the compositor does under XWayland, when the key
// shows the picker) may end the key grab early: the release is then
// reported on the focused window, not on the root window the grab reported
// the press on. The press ends all the same, so the next one is a press
// again and not taken for the keyboard's auto-repeat.
TEST(X11HotKeysTest, AReleaseOnAnotherWindowEndsThePress) {
  gtk::X11HotKeys keys;
  ASSERT_TRUE(keys.grabs_keys());
  GtkWidget* picker = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(picker), 200, 100);
  gtk_widget_show_all(picker);
  ASSERT_TRUE(pump_until([&] { return gtk_widget_get_mapped(picker); }));
  Display* own = gdk_x11_display_get_xdisplay(gdk_display_get_default());
  int presses = 0;
  keys.set_handler([&](const Shortcut&, KeyState state) {
    if (state != KeyState::Pressed) return;
    ++presses;
    // The focus moves to the picker and the grab ends with the key still
    // down, as XWayland's focus change does.
    XSetInputFocus(own, GDK_WINDOW_XID(gtk_widget_get_window(picker)), RevertToParent, CurrentTime);
    XUngrabKeyboard(own, CurrentTime);
    XFlush(own);
  });
  ASSERT_TRUE(keys.register_shortcut(Shortcut{true, true, false, false, "KeyV"}).has_value());

  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  auto key = [&](KeySym symbol, Bool down) {
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, symbol), down, 0);
    XFlush(display);
  };
  for (int press = 1; press <= 10; ++press) {
    for (KeySym symbol : {XK_Control_L, XK_Shift_L, XK_v}) key(symbol, True);
    EXPECT_TRUE(pump_until([&] { return presses == press; }, 3)) << "press " << press;
    // Let go once the handler has moved the focus.
    for (KeySym symbol : {XK_v, XK_Shift_L, XK_Control_L}) key(symbol, False);
    pump_for(0.05);
  }
  EXPECT_EQ(presses, 10);
  XCloseDisplay(display);
  gtk_widget_destroy(picker);
}

TEST(X11HotKeysTest, ACombinationHeldByAnotherProgramIsRefused) {
  Display* other = XOpenDisplay(nullptr);
  ASSERT_NE(other, nullptr);
  XGrabKey(other, XKeysymToKeycode(other, XK_v), ControlMask | ShiftMask, DefaultRootWindow(other),
           False, GrabModeAsync, GrabModeAsync);
  XSync(other, False);

  gtk::X11HotKeys keys;
  const Status refused = keys.register_shortcut(Shortcut{true, true, false, false, "KeyV"});
  ASSERT_FALSE(refused.has_value());
  EXPECT_NE(refused.error().find("BadAccess"), std::string::npos) << refused.error();
  // The other combination is still ours to take.
  EXPECT_TRUE(keys.register_shortcut(Shortcut{true, true, false, false, "Space"}).has_value());
  XCloseDisplay(other);
}

// --- Tray -----------------------------------------------------------------

constexpr const char* kWatcherXml = R"(<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
  </interface>
</node>)";

struct TrayLog {
  std::vector<std::string> menu;
  std::vector<TrayIconEvent> icon;
};

TraySpec spec_for(TrayLog& log) {
  TraySpec description;
  description.items = {{"toggle_main", "Show / Hide vyn"}, {"quit", "Quit vyn"}};
  description.on_menu = [&log](std::string_view id) { log.menu.emplace_back(id); };
  description.on_icon = [&log](const TrayIconEvent& event) { log.icon.push_back(event); };
  return description;
}

// Calls a method of this process's own bus objects without blocking the loop.
GVariant* call_own(const char* name, const char* path, const char* interface, const char* method,
                   GVariant* parameters) {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  struct Reply {
    bool done = false;
    GVariant* value = nullptr;
  } reply;
  g_dbus_connection_call(
      bus, name, path, interface, method, parameters, nullptr, G_DBUS_CALL_FLAGS_NONE, 5000,
      nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* reply = static_cast<Reply*>(data);
        reply->value = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
        reply->done = true;
      },
      &reply);
  pump_until([&] { return reply.done; });
  g_object_unref(bus);
  return reply.value;
}

// Owns the XEmbed tray manager's selection of screen 0, as a panel with a
// system tray does.
class XEmbedTrayManager {
 public:
  XEmbedTrayManager() : display_(XOpenDisplay(nullptr)) {
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(display_, XInternAtom(display_, "_NET_SYSTEM_TRAY_S0", False), window_,
                       CurrentTime);
    XSync(display_, False);
  }
  ~XEmbedTrayManager() {
    XDestroyWindow(display_, window_);
    XCloseDisplay(display_);
  }

 private:
  Display* display_;
  Window window_;
};

TEST(StatusNotifierTrayTest, WithoutAWatcherTheIconSitsInTheXEmbedTray) {
  XEmbedTrayManager manager;
  settle();
  gtk::MainThread main;
  GdkPixbuf* icon = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 32, 32);
  {
    gtk::StatusNotifierTray tray(main, icon);
    TrayLog log;
    ASSERT_TRUE(tray.install(spec_for(log)).has_value());
    EXPECT_EQ(tray.kind(), gtk::StatusNotifierTray::Kind::StatusIcon);
  }
  g_object_unref(icon);
}

// Nothing shows the icon: that is said, with the step that gives this
// desktop a tray; the icon is made anyway, for a tray that starts later.
TEST(StatusNotifierTrayTest, WithoutAnyTrayHostTheFailureNamesTheFix) {
  setenv("XDG_CURRENT_DESKTOP", "GNOME", 1);
  gtk::MainThread main;
  GdkPixbuf* icon = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 32, 32);
  {
    gtk::StatusNotifierTray tray(main, icon);
    TrayLog log;
    const Status installed = tray.install(spec_for(log));
    ASSERT_FALSE(installed.has_value());
    EXPECT_NE(installed.error().find("no XEmbed tray"), std::string::npos) << installed.error();
    EXPECT_NE(installed.error().find("AppIndicator extension"), std::string::npos)
        << installed.error();
    EXPECT_EQ(tray.kind(), gtk::StatusNotifierTray::Kind::StatusIcon);
  }
  g_object_unref(icon);
  unsetenv("XDG_CURRENT_DESKTOP");
}

TEST(StatusNotifierTrayTest, ExportsAnItemTheWatcherCanDrive) {
  FakeBusService watcher(gtk::kWatcherName, "/StatusNotifierWatcher", kWatcherXml,
                         [](const std::string&, GVariant*) { return nullptr; });
  ASSERT_TRUE(watcher.serving());
  gtk::MainThread main;
  GdkPixbuf* icon = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 32, 32);
  gdk_pixbuf_fill(icon, 0x6355f6ff);
  gtk::StatusNotifierTray tray(main, icon);
  TrayLog log;
  ASSERT_TRUE(tray.install(spec_for(log)).has_value());
  ASSERT_EQ(tray.kind(), gtk::StatusNotifierTray::Kind::StatusNotifierItem);
  // The watcher answers on its own thread; on a busy machine its record of
  // the registration may come a moment after install() returned.
  ASSERT_TRUE(pump_until([&] { return !watcher.calls().empty(); }));
  ASSERT_EQ(watcher.calls().size(), 1u);
  EXPECT_EQ(watcher.calls()[0].parameters, "('" + tray.bus_name() + "',)");

  const std::string name = tray.bus_name();
  // The host reads the icon and the menu's path.
  GVariant* pixmap =
      call_own(name.c_str(), gtk::kItemPath, "org.freedesktop.DBus.Properties", "Get",
               g_variant_new("(ss)", "org.kde.StatusNotifierItem", "IconPixmap"));
  ASSERT_NE(pixmap, nullptr);
  g_variant_unref(pixmap);

  // A left click on the icon.
  GVariant* activated = call_own(name.c_str(), gtk::kItemPath, "org.kde.StatusNotifierItem",
                                 "Activate", g_variant_new("(ii)", 10, 10));
  ASSERT_NE(activated, nullptr);
  g_variant_unref(activated);
  ASSERT_TRUE(pump_until([&] { return log.icon.size() >= 2; }));
  ASSERT_EQ(log.icon.size(), 2u);
  EXPECT_EQ(log.icon[1].button, MouseButton::Left);
  EXPECT_EQ(log.icon[1].state, ButtonState::Up);

  // The menu as the host sees it, then a click on its last item.
  // The menu library exports its object once it has its own bus connection,
  // which it asks for asynchronously: until then the host's call fails, as
  // it would for a host asking too early (hosts read the menu again when it
  // announces a new layout).
  GVariant* layout = nullptr;
  ASSERT_TRUE(pump_until([&] {
    layout = call_own(name.c_str(), gtk::kMenuPath, "com.canonical.dbusmenu", "GetLayout",
                      g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)));
    return layout != nullptr;
  }));
  const auto items = menu_entries(layout);
  g_variant_unref(layout);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].second, "Show / Hide vyn");
  EXPECT_EQ(items[1].second, "Quit vyn");

  GVariant* clicked =
      call_own(name.c_str(), gtk::kMenuPath, "com.canonical.dbusmenu", "Event",
               g_variant_new("(isvu)", items[1].first, "clicked", g_variant_new_int32(0), 0u));
  if (clicked != nullptr) g_variant_unref(clicked);
  EXPECT_TRUE(pump_until([&] { return !log.menu.empty(); }));
  EXPECT_EQ(log.menu, std::vector<std::string>{"quit"});
  g_object_unref(icon);
}

}  // namespace
}  // namespace vyn::testing
