// The focus session on the tray icon: StatusNotifierTray::show_status and the
// item properties it changes (see status_notifier_tray.h).
#include <libdbusmenu-glib/dbusmenu-glib.h>

#include "platform/gtk/status_notifier_tray.h"

namespace vyn::gtk {
namespace {

constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
// The widest label the host should make room for.
constexpr const char* kLabelGuide = "⏸ 000m";

}  // namespace

// The lambda holds its own copy of the status, so the posted call does not depend on the caller's
// object.
void StatusNotifierTray::show_status(const TrayStatus& status) {
  (void)main_.post([this, status] { show_status_on_main(status); });
}

void StatusNotifierTray::show_status_on_main(TrayStatus status) {
  // A status that comes before install is dropped, not kept for later. An unchanged one stops
  // here, so the host gets no signals for it.
  if (kind_ == Kind::NotInstalled || status == status_) return;
  // Compared before the move below overwrites the old list.
  const bool items_changed = status.session_items != status_.session_items;
  status_ = std::move(status);

  if (items_changed) {
    for (GObject* entry : session_entries_) {
      dbusmenu_menuitem_child_delete(DBUSMENU_MENUITEM(menu_root_), DBUSMENU_MENUITEM(entry));
    }
    // Destroying a widget also takes it out of menu_. Both vectors must then be cleared, since
    // their pointers are no longer good.
    for (GtkWidget* widget : session_widgets_) gtk_widget_destroy(widget);
    session_entries_.clear();
    session_widgets_.clear();
    // Just before the last fixed item (Quit).
    int position = static_cast<int>(menu_description_.items.size()) - 1;
    // With two fixed items the first session item goes in at 1 and the second at 2, which pushes
    // Quit to 3.
    for (const TrayMenuItem& item : status_.session_items) add_menu_item(item, position++);
  }

  if (kind_ == Kind::StatusNotifierItem) {
    // These signals carry no value: the host reads the properties again, through status_property,
    // so status_ has to be updated first.
    for (const char* signal : {"NewTitle", "NewToolTip"}) {
      g_dbus_connection_emit_signal(bus_, nullptr, kItemPath, kItemInterface, signal, nullptr,
                                    nullptr);
    }
    g_dbus_connection_emit_signal(bus_, nullptr, kItemPath, kItemInterface, "XAyatanaNewLabel",
                                  g_variant_new("(ss)", status_.label.c_str(), kLabelGuide),
                                  nullptr);
  } else if (kind_ == Kind::StatusIcon) {
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    auto* icon = GTK_STATUS_ICON(status_icon_);
    // A null text removes the tooltip, while the title falls back to the plain name.
    gtk_status_icon_set_tooltip_text(icon, status_.text.empty() ? nullptr : status_.text.c_str());
    gtk_status_icon_set_title(icon, status_.text.empty() ? "vyn" : status_.text.c_str());
    G_GNUC_END_IGNORE_DEPRECATIONS
  }
}

// get_property asks here first. Null means "not mine" and sends it on to the fixed values.
GVariant* StatusNotifierTray::status_property(const std::string& name) const {
  if (name == "Title") return g_variant_new_string(status_.text.c_str());
  if (name == "ToolTip") {
    return g_variant_new("(s@a(iiay)ss)", "",
                         g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0),
                         status_.text.c_str(), "");
  }
  if (name == "XAyatanaLabel") return g_variant_new_string(status_.label.c_str());
  if (name == "XAyatanaLabelGuide") return g_variant_new_string(kLabelGuide);
  return nullptr;
}

}  // namespace vyn::gtk
