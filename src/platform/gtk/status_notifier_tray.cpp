/*
 * Puts the icon and its menu on whichever tray the session offers. Installation runs on the event
 * loop and builds two parallel menus, then asks the session bus whether the watcher's name has an
 * owner. If it has, the item is exported, given a bus name and registered; otherwise a
 * GtkStatusIcon is tried. Clicks then arrive as D-Bus calls or GTK signals, and both kinds end in
 * the same few handlers, which pass them to the callbacks kept in menu_description_. kind_ records
 * the route taken, and later status updates depend on it.
 */
#include "platform/gtk/status_notifier_tray.h"

#include <libdbusmenu-glib/dbusmenu-glib.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/gtk/x11_display.h"
#include "platform/linux/glib_error.h"
#include "platform/linux/tray_host_advice.h"

namespace vyn::gtk {
namespace {

constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";

// GDBus checks incoming calls against this description and refuses an undeclared method or
// property before the callbacks run. Whatever method_call or get_property newly handles must
// therefore be declared here too, with the same type.
constexpr const char* kItemXml = R"XML(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <property name="XAyatanaLabel" type="s" access="read"/>
    <property name="XAyatanaLabelGuide" type="s" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
    <signal name="XAyatanaNewLabel"><arg name="label" type="s"/><arg name="guide" type="s"/></signal>
  </interface>
</node>)XML";

// The icon in the item's pixel format: ARGB32 in network byte order, at a few
// sizes so the host picks a sharp one.
GVariant* icon_pixmaps(GdkPixbuf* icon) {
  GVariantBuilder pixmaps;
  g_variant_builder_init(&pixmaps, G_VARIANT_TYPE("a(iiay)"));
  for (int size : {22, 48, 128}) {
    GdkPixbuf* scaled = gdk_pixbuf_scale_simple(icon, size, size, GDK_INTERP_BILINEAR);
    // Both branches yield a reference of their own, so rgba and scaled are each released once at
    // the end of the loop.
    GdkPixbuf* rgba = gdk_pixbuf_get_has_alpha(scaled)
                          ? g_object_ref(scaled)
                          : gdk_pixbuf_add_alpha(scaled, FALSE, 0, 0, 0);
    // Rows may be padded, so a row starts at y * stride, which need not equal y * size * 4.
    const int stride = gdk_pixbuf_get_rowstride(rgba);
    const guchar* pixels = gdk_pixbuf_read_pixels(rgba);
    std::string argb;
    argb.reserve(static_cast<size_t>(size * size * 4));
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        const guchar* pixel = pixels + y * stride + x * 4;
        // GdkPixbuf stores red, green, blue, alpha; the item wants alpha first. A pixel 63 55 f6
        // ff becomes ff 63 55 f6. Writing single bytes keeps this independent of the machine's
        // byte order.
        argb += static_cast<char>(pixel[3]);
        argb += static_cast<char>(pixel[0]);
        argb += static_cast<char>(pixel[1]);
        argb += static_cast<char>(pixel[2]);
      }
    }
    // The variant copies the bytes, so argb may go away at the end of the round. The builder then
    // takes over the floating reference.
    GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, argb.data(), argb.size(), 1);
    g_variant_builder_add(&pixmaps, "(ii@ay)", size, size, bytes);
    g_object_unref(rgba);
    g_object_unref(scaled);
  }
  return g_variant_builder_end(&pixmaps);
}

// An empty array has no element to take its type from, so the type is spelled out.
GVariant* no_pixmaps() { return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0); }

}  // namespace

// The checks let a tray that was never installed, or only partly, be destroyed. The watch and the
// registration hold `this` as their user data, so they go before the objects their callbacks use.
// bus_ goes last because unregistering needs it.
StatusNotifierTray::~StatusNotifierTray() {
  if (watch_ != 0) g_bus_unwatch_name(watch_);
  if (registration_ != 0) g_dbus_connection_unregister_object(bus_, registration_);
  if (menu_server_ != nullptr) g_object_unref(menu_server_);
  if (menu_root_ != nullptr) g_object_unref(menu_root_);
  if (status_icon_ != nullptr) g_object_unref(status_icon_);
  if (menu_ != nullptr) gtk_widget_destroy(menu_);
  if (bus_ != nullptr) g_object_unref(bus_);
}

Status StatusNotifierTray::install(TraySpec description) {
  // On the event loop the work is done directly. From another thread the lambda takes the
  // description with it, and is mutable because a captured value could not be moved on otherwise.
  if (main_.is_current()) return install_on_main(std::move(description));
  return main_.call<void>([this, description = std::move(description)]() mutable -> Status {
    return install_on_main(std::move(description));
  });
}

Status StatusNotifierTray::install_on_main(TraySpec description) {
  if (kind_ != Kind::NotInstalled) return failure("the tray is already installed");
  if (icon_ == nullptr) return failure("no icon for the tray");
  menu_description_ = std::move(description);
  // Built before the route is known, because both need it: export_item serves menu_root_, and the
  // status icon pops up menu_. It reads the items from menu_description_, which must be set by
  // now.
  build_menu();

  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  // No session bus is not an error in itself; the X11 icon can do without one.
  if (bus == nullptr) {
    g_clear_error(&error);
    return install_status_icon();
  }
  bus_ = bus;
  GVariant* owner = g_dbus_connection_call_sync(
      bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
      g_variant_new("(s)", kWatcherName), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, -1,
      nullptr, &error);
  // Stays FALSE when the query fails, so a failed query counts as no watcher and leads to the
  // fallback icon.
  gboolean watcher_present = FALSE;
  if (owner != nullptr) {
    g_variant_get(owner, "(b)", &watcher_present);
    g_variant_unref(owner);
  }
  g_clear_error(&error);
  if (!watcher_present) return install_status_icon();

  // The order matters: the watcher is told only the bus name, so the object must be exported and
  // the name owned before a host comes to read them. kind_ changes only once both steps have
  // succeeded.
  if (auto exported = export_item(bus_); !exported) return exported;
  if (auto registered = register_with_watcher(); !registered) return registered;
  kind_ = Kind::StatusNotifierItem;
  // A panel that restarts brings up a new watcher: register with it again.
  watch_ =
      g_bus_watch_name_on_connection(bus_, kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                     &StatusNotifierTray::watcher_appeared, nullptr, this, nullptr);
  return ok_status();
}

void StatusNotifierTray::build_menu() {
  menu_root_ = G_OBJECT(dbusmenu_menuitem_new());
  menu_ = gtk_menu_new();
  // A new menu starts with a floating reference; sinking it makes this object an owner.
  g_object_ref_sink(menu_);
  for (const TrayMenuItem& item : menu_description_.items) add_menu_item(item, -1);
  // Covers only the items present now. Session items come later and are shown one by one in
  // add_menu_item.
  gtk_widget_show_all(menu_);
}

void StatusNotifierTray::add_menu_item(const TrayMenuItem& item, int position) {
  DbusmenuMenuitem* entry = dbusmenu_menuitem_new();
  dbusmenu_menuitem_property_set(entry, DBUSMENU_MENUITEM_PROP_LABEL, item.label.c_str());
  // The entry keeps its own copy of the id, freed along with it, so a later click does not depend
  // on `item` still existing.
  g_object_set_data_full(G_OBJECT(entry), "vyn-id", g_strdup(item.id.c_str()), g_free);
  // The plus sign turns the lambda into a plain function pointer, as a C callback must be. It can
  // capture nothing, so the tray travels as the user data.
  g_signal_connect(entry, DBUSMENU_MENUITEM_SIGNAL_ITEM_ACTIVATED,
                   G_CALLBACK(+[](DbusmenuMenuitem* entry, guint, gpointer self) {
                     static_cast<StatusNotifierTray*>(self)->menu_chosen(
                         static_cast<const char*>(g_object_get_data(G_OBJECT(entry), "vyn-id")));
                   }),
                   this);
  // libdbusmenu has separate calls for appending and inserting, whereas gtk_menu_shell_insert
  // below takes -1 as "at the end".
  if (position < 0) {
    dbusmenu_menuitem_child_append(DBUSMENU_MENUITEM(menu_root_), entry);
  } else {
    dbusmenu_menuitem_child_add_position(DBUSMENU_MENUITEM(menu_root_), entry,
                                         static_cast<guint>(position));
  }
  // The root holds its own reference by now, which keeps the pointer good for session_entries_
  // below.
  g_object_unref(entry);

  GtkWidget* widget = gtk_menu_item_new_with_label(item.label.c_str());
  g_object_set_data_full(G_OBJECT(widget), "vyn-id", g_strdup(item.id.c_str()), g_free);
  g_signal_connect(widget, "activate", G_CALLBACK(+[](GtkMenuItem* widget, gpointer self) {
                     static_cast<StatusNotifierTray*>(self)->menu_chosen(
                         static_cast<const char*>(g_object_get_data(G_OBJECT(widget), "vyn-id")));
                   }),
                   this);
  gtk_menu_shell_insert(GTK_MENU_SHELL(menu_), widget, position);
  if (position >= 0) {
    session_entries_.push_back(G_OBJECT(entry));
    session_widgets_.push_back(widget);
    gtk_widget_show(widget);
  }
}

Status StatusNotifierTray::export_item(GDBusConnection* bus) {
  GError* error = nullptr;
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kItemXml, &error);
  if (node == nullptr) return failure(take_error_text(error));
  // The empty third slot is the property setter: the properties are declared read-only.
  static const GDBusInterfaceVTable vtable = {
      &StatusNotifierTray::method_call, &StatusNotifierTray::get_property, nullptr, {}};
  // interfaces[0] is the single interface in kItemXml. The registration keeps its own reference to
  // it, so the node can be released right after.
  registration_ = g_dbus_connection_register_object(bus, kItemPath, node->interfaces[0], &vtable,
                                                    this, nullptr, &error);
  g_dbus_node_info_unref(node);
  if (registration_ == 0) return failure(take_error_text(error));

  // The path must be the one get_property gives out as "Menu", or the host would look for the menu
  // in the wrong place.
  menu_server_ = G_OBJECT(dbusmenu_server_new(kMenuPath));
  dbusmenu_server_set_root(DBUSMENU_SERVER(menu_server_), DBUSMENU_MENUITEM(menu_root_));

  // The process id keeps copies apart on one bus: process 4242 asks for
  // "org.kde.StatusNotifierItem-4242-1".
  bus_name_ = "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-1";
  GVariant* requested = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
      g_variant_new("(su)", bus_name_.c_str(), 4u /* DO_NOT_QUEUE */), G_VARIANT_TYPE("(u)"),
      G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
  if (requested == nullptr) return failure(take_error_text(error));
  guint32 result = 0;
  g_variant_get(requested, "(u)", &result);
  g_variant_unref(requested);
  // 1: primary owner; 4: already the owner.
  if (result != 1 && result != 4) return failure("the tray's bus name is taken: " + bus_name_);
  return ok_status();
}

Status StatusNotifierTray::register_with_watcher() {
  GError* error = nullptr;
  GVariant* answer = g_dbus_connection_call_sync(bus_, kWatcherName, "/StatusNotifierWatcher",
                                                 kWatcherName, "RegisterStatusNotifierItem",
                                                 g_variant_new("(s)", bus_name_.c_str()), nullptr,
                                                 G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
  // Only the call's success counts; the answer's content is not read. The wait is limited to 5000
  // ms.
  if (answer == nullptr) return failure(take_error_text(error));
  g_variant_unref(answer);
  return ok_status();
}

// GIO also reports an owner that is already there when the watch starts, so a watcher may be given
// the same name more than once. The result is dropped because there is no caller to tell; the next
// appearance tries again.
void StatusNotifierTray::watcher_appeared(GDBusConnection*, const gchar*, const gchar*,
                                          gpointer self) {
  auto* tray = static_cast<StatusNotifierTray*>(self);
  (void)tray->register_with_watcher();
}

namespace {

std::string advice() {
  const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
  // A std::string cannot be made from a null pointer, so an unset variable is passed as empty
  // text.
  return tray_host_advice(desktop != nullptr ? desktop : "");
}

}  // namespace

Status StatusNotifierTray::install_status_icon() {
  // The fallback icon lives in an XEmbed tray, which only X11 has: elsewhere
  // (Wayland) it could never be shown, so say there is no tray instead.
  GdkDisplay* display = gdk_display_get_default();
  if (!is_x11_display(display)) {
    return failure("no StatusNotifierWatcher on the session bus and no X11 system tray: " +
                   advice());
  }
  // GtkStatusIcon is deprecated in GTK 3; the macros silence the warnings for this stretch only.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  GtkStatusIcon* icon = gtk_status_icon_new_from_pixbuf(icon_);
  if (icon == nullptr) return failure("no status icon could be made");
  gtk_status_icon_set_title(icon, "vyn");
  g_signal_connect(icon, "activate", G_CALLBACK(+[](GtkStatusIcon*, gpointer self) {
                     static_cast<StatusNotifierTray*>(self)->icon_clicked(MouseButton::Left);
                   }),
                   this);
  g_signal_connect(icon, "popup-menu", G_CALLBACK(+[](GtkStatusIcon*, guint, guint, gpointer self) {
                     static_cast<StatusNotifierTray*>(self)->pop_up_menu();
                   }),
                   this);
  G_GNUC_END_IGNORE_DEPRECATIONS
  status_icon_ = G_OBJECT(icon);
  // Set before the check for a tray, so even when the failure below is returned the icon stays:
  // show_status keeps updating it, and another install is refused.
  kind_ = Kind::StatusIcon;
  // The icon joins a tray that starts later by itself; until then nothing
  // shows it, which is said rather than left to be found out (GTK on
  // XWayland, a bare X11 session).
  if (!has_xembed_tray(display)) {
    return failure(
        "no StatusNotifierWatcher on the session bus and no XEmbed tray on the X11 "
        "screen: " +
        advice());
  }
  return ok_status();
}

// Serves both the icon's "popup-menu" signal and the host's ContextMenu call. Given a null event,
// GTK uses the one it is currently handling, if there is one.
void StatusNotifierTray::pop_up_menu() { gtk_menu_popup_at_pointer(GTK_MENU(menu_), nullptr); }

void StatusNotifierTray::menu_chosen(const std::string& id) {
  // Clicks from both menus arrive here. Calling an empty std::function would throw, hence the
  // check.
  if (menu_description_.on_menu) menu_description_.on_menu(id);
}

void StatusNotifierTray::icon_clicked(MouseButton button) {
  if (!menu_description_.on_icon) return;
  // The hosts report whole clicks; the handler acts on the release.
  menu_description_.on_icon(TrayIconEvent{TrayIconEvent::Kind::Click, button, ButtonState::Down});
  // One "Activate" thus gives the handler two events, Down and then Up, with the same button.
  menu_description_.on_icon(TrayIconEvent{TrayIconEvent::Kind::Click, button, ButtonState::Up});
}

void StatusNotifierTray::method_call(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                     const gchar* method, GVariant*,
                                     GDBusMethodInvocation* invocation, gpointer self) {
  auto* tray = static_cast<StatusNotifierTray*>(self);
  // As a std::string, the name is compared by its text and not by its address.
  const std::string name = method;
  if (name == "Activate") {
    tray->icon_clicked(MouseButton::Left);
  } else if (name == "SecondaryActivate") {
    tray->icon_clicked(MouseButton::Middle);
  } else if (name == "ContextMenu") {
    tray->pop_up_menu();
  }
  // Reached for the other methods too, such as Scroll, so the caller is not left waiting for a
  // reply. Null stands for an empty result, which fits methods declared without output.
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

GVariant* StatusNotifierTray::get_property(GDBusConnection*, const gchar*, const gchar*,
                                           const gchar*, const gchar* property, GError**,
                                           gpointer self) {
  auto* tray = static_cast<StatusNotifierTray*>(self);
  const std::string name = property;
  // The session's values are asked for first and win over the fixed ones below.
  if (GVariant* value = tray->status_property(name)) return value;
  if (name == "Category") return g_variant_new_string("ApplicationStatus");
  if (name == "Id") return g_variant_new_string("vyn");
  if (name == "Status") return g_variant_new_string("Active");
  if (name == "WindowId") return g_variant_new_int32(0);
  // The pixel data is made anew on each read, from the icon the caller must keep alive.
  if (name == "IconPixmap") return icon_pixmaps(tray->icon_);
  if (name == "OverlayIconPixmap" || name == "AttentionIconPixmap") return no_pixmaps();
  if (name == "ToolTip") return g_variant_new("(s@a(iiay)ss)", "", no_pixmaps(), "", "");
  // Tells the host that the item is more than a menu, so a left click can come as "Activate".
  if (name == "ItemIsMenu") return g_variant_new_boolean(FALSE);
  if (name == "Menu") return g_variant_new_object_path(kMenuPath);
  // Title, IconName, OverlayIconName, AttentionIconName, AttentionMovieName.
  return g_variant_new_string("");
}

}  // namespace vyn::gtk
