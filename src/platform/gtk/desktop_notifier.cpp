#include "platform/gtk/desktop_notifier.h"

#include <gio/gio.h>

#include <string>

#include "platform/application_id.h"
#include "platform/linux/glib_error.h"

namespace vyn::gtk {
namespace {

constexpr int kCallTimeoutMs = 5000;

}  // namespace

Status DesktopNotifier::notify(std::string_view title, std::string_view body) {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (bus == nullptr) return failure(take_error_text(error));
  const std::string summary(title);
  const std::string text(body);
  GVariantBuilder actions;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(kApplicationId));
  GVariant* answer = g_dbus_connection_call_sync(
      bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
      "org.freedesktop.Notifications", "Notify",
      g_variant_new("(susssasa{sv}i)", "vyn", 0u, kApplicationId, summary.c_str(), text.c_str(),
                    &actions, &hints, -1),
      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &error);
  g_object_unref(bus);
  if (answer == nullptr) return failure(take_error_text(error));
  g_variant_unref(answer);
  return ok_status();
}

}  // namespace vyn::gtk
