#include "platform/gtk/desktop_notifier.h"

#include <gio/gio.h>

#include <string>

#include "platform/application_id.h"

namespace vyn::gtk {
namespace {

constexpr int kCallTimeoutMs = 5000;

std::string take_message(GError* error) {
  if (error != nullptr) g_dbus_error_strip_remote_error(error);
  std::string text = error != nullptr ? error->message : "unknown error";
  if (error != nullptr) g_error_free(error);
  return text;
}

}  // namespace

Status DesktopNotifier::notify(std::string_view title, std::string_view body) {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (bus == nullptr) return failure(take_message(error));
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
  if (answer == nullptr) return failure(take_message(error));
  g_variant_unref(answer);
  return ok_status();
}

}  // namespace vyn::gtk
