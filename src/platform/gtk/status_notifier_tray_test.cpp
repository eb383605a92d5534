// The tray on a real session bus and X server: a StatusNotifierItem a
// watcher drives, the XEmbed icon without one, and the failure without
// either.
#include "platform/gtk/status_notifier_tray.h"

#include "support/desktop_test_support.h"
#include "support/fake_bus_service.h"

// Xlib's headers last: x11_keys.h takes their macros away.
#include <gdk/gdkx.h>

#include "support/x11_keys.h"

namespace vyn::testing {
namespace {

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
  FakeBusService watcher(gtk::kWatcherName, "/StatusNotifierWatcher", kStatusNotifierWatcherXml,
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
      call_on_bus(name.c_str(), gtk::kItemPath, "org.freedesktop.DBus.Properties", "Get",
                  g_variant_new("(ss)", "org.kde.StatusNotifierItem", "IconPixmap"));
  ASSERT_NE(pixmap, nullptr);
  g_variant_unref(pixmap);

  // A left click on the icon.
  GVariant* activated = call_on_bus(name.c_str(), gtk::kItemPath, "org.kde.StatusNotifierItem",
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
    layout = call_on_bus(name.c_str(), gtk::kMenuPath, "com.canonical.dbusmenu", "GetLayout",
                         g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)));
    return layout != nullptr;
  }));
  const auto items = menu_entries(layout);
  g_variant_unref(layout);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].second, "Show / Hide vyn");
  EXPECT_EQ(items[1].second, "Quit vyn");

  GVariant* clicked =
      call_on_bus(name.c_str(), gtk::kMenuPath, "com.canonical.dbusmenu", "Event",
                  g_variant_new("(isvu)", items[1].first, "clicked", g_variant_new_int32(0), 0u));
  if (clicked != nullptr) g_variant_unref(clicked);
  EXPECT_TRUE(pump_until([&] { return !log.menu.empty(); }));
  EXPECT_EQ(log.menu, std::vector<std::string>{"quit"});
  g_object_unref(icon);
}

}  // namespace
}  // namespace vyn::testing
