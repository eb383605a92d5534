/*
 * Checks the text for a null, a local and a D-Bus error; each error made here is freed by the call
 * under test.
 */
#include "platform/linux/glib_error.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

namespace vyn {
namespace {

TEST(GlibErrorTest, TheMessageWithoutTheRemoteErrorsName) {
  EXPECT_EQ(take_error_text(nullptr), "unknown error");
  EXPECT_EQ(take_error_text(g_error_new_literal(G_FILE_ERROR, G_FILE_ERROR_NOENT, "no such file")),
            "no such file");
  // GLib puts the D-Bus name into this error's message, which gives the stripping something to
  // remove.
  EXPECT_EQ(take_error_text(g_dbus_error_new_for_dbus_error(
                "org.freedesktop.DBus.Error.ServiceUnknown", "The name is not owned")),
            "The name is not owned");
}

}  // namespace
}  // namespace vyn
