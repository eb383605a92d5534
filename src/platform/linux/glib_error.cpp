/*
 * Strips the D-Bus prefix in place, then copies the message before freeing the error.
 */
#include "platform/linux/glib_error.h"

#include <gio/gio.h>

namespace vyn {

std::string take_error_text(GError* error) {
  if (error == nullptr) return "unknown error";
  g_dbus_error_strip_remote_error(error);
  std::string text = error->message;
  g_error_free(error);
  return text;
}

}  // namespace vyn
