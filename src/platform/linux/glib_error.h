// The text of a GLib error, for the failures the Linux desktop and the
// browser host report. Thread-safe.
#pragma once

#include <glib.h>

#include <string>

namespace vyn {

// The message of `error`, which this frees ("unknown error" for null). The
// name D-Bus puts in front of an error another process sent
// ("GDBus.Error:org.freedesktop.DBus.Error.ServiceUnknown: ") is left out.
std::string take_error_text(GError* error);

}  // namespace vyn
