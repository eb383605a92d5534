// The text of the calling thread's last Windows error (GetLastError), in the
// form of every OS error text (os::error_text). Call it before anything else
// that may set the error again: take it into a variable first where other
// calls build the rest of a message. Thread-safe.
#pragma once

#include <windows.h>

#include <string>

#include "common/os_files.h"

namespace vyn::win32 {

inline std::string last_error_text() { return os::error_text(static_cast<int>(::GetLastError())); }

}  // namespace vyn::win32
