// StatusNotifierTray: the tray icon and its menu.
//
// Where a StatusNotifierWatcher runs (KDE Plasma, most panels with an
// AppIndicator/SNI applet), the icon is exported as an
// org.kde.StatusNotifierItem on the session bus, with its menu served by
// libdbusmenu: the host's "Activate" (a left click) goes to the icon handler,
// "SecondaryActivate" is a middle click, and the menu opens on the host's
// menu gesture. Where no watcher owns its name, the icon is a GtkStatusIcon
// on an XEmbed tray: "activate" is the left click and "popup-menu" (the right
// click) opens the same four-item menu.
//
// While a focus session runs (show_status, status_notifier_status.cpp) the
// item's Title and ToolTip carry the countdown, XAyatanaLabel the minutes
// for the Ayatana/AppIndicator hosts that draw a label beside the icon, and
// the menu gains the session's items; a GtkStatusIcon gets the countdown as
// its tooltip.
//
// Threading: the event-loop thread only (install may be called from any
// thread; it runs on the event loop).
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gio/gio.h>
#include <gtk/gtk.h>

#include <optional>
#include <vector>

#include "platform/gtk/main_thread.h"
#include "platform/tray.h"

namespace vyn::gtk {

inline constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
inline constexpr const char* kItemPath = "/StatusNotifierItem";
inline constexpr const char* kMenuPath = "/MenuBar";

class StatusNotifierTray final : public Tray {
 public:
  enum class Kind { NotInstalled, StatusNotifierItem, StatusIcon };

  // `icon` must outlive the tray.
  StatusNotifierTray(MainThread& main, GdkPixbuf* icon) : main_(main), icon_(icon) {}
  ~StatusNotifierTray() override;
  StatusNotifierTray(const StatusNotifierTray&) = delete;
  StatusNotifierTray& operator=(const StatusNotifierTray&) = delete;

  Status install(TraySpec description) override;
  void show_status(const TrayStatus& status) override;

  Kind kind() const { return kind_; }
  // The bus name the item is exported under (StatusNotifierItem only).
  const std::string& bus_name() const { return bus_name_; }
  // What the icon shows of the session (event-loop thread).
  const TrayStatus& status() const { return status_; }

 private:
  Status install_on_main(TraySpec description);
  Status export_item(GDBusConnection* bus);
  Status register_with_watcher();
  Status install_status_icon();
  void build_menu();
  void pop_up_menu();
  void menu_chosen(const std::string& id);
  // One item in both menus: a fixed one at the end (`position` -1), or one of
  // the session's at `position`, remembered so it can be taken out again.
  // The menus own them.
  void add_menu_item(const TrayMenuItem& item, int position);
  void show_status_on_main(TrayStatus status);
  // The item's property `name` while it carries the session's status, or
  // null for a property the status does not touch.
  GVariant* status_property(const std::string& name) const;
  void icon_clicked(MouseButton button);

  static void method_call(GDBusConnection*, const gchar* sender, const gchar* path,
                          const gchar* interface, const gchar* method, GVariant* parameters,
                          GDBusMethodInvocation* invocation, gpointer self);
  static GVariant* get_property(GDBusConnection*, const gchar* sender, const gchar* path,
                                const gchar* interface, const gchar* property, GError** error,
                                gpointer self);
  static void watcher_appeared(GDBusConnection*, const gchar*, const gchar*, gpointer self);

  MainThread& main_;
  GdkPixbuf* icon_;
  TraySpec menu_description_;
  Kind kind_ = Kind::NotInstalled;
  GDBusConnection* bus_ = nullptr;
  std::string bus_name_;
  guint registration_ = 0;
  guint watch_ = 0;
  GObject* menu_server_ = nullptr;  // DbusmenuServer
  GObject* menu_root_ = nullptr;    // DbusmenuMenuitem
  GtkWidget* menu_ = nullptr;       // the popup menu (StatusIcon, ContextMenu)
  GObject* status_icon_ = nullptr;  // GtkStatusIcon
  TrayStatus status_;
  // The session's items as they are in the two menus.
  std::vector<GObject*> session_entries_;    // DbusmenuMenuitem, owned by menu_root_
  std::vector<GtkWidget*> session_widgets_;  // owned by menu_
};

}  // namespace vyn::gtk
