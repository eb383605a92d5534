// AppShell: process-level services of the window shell.
#pragma once

#include <filesystem>
#include <optional>

#include "platform/status.h"

namespace vyn {

// Whether the desktop session starts vyn when the user logs in.
enum class LoginStart { Off, On };

class AppShell {
 public:
  virtual ~AppShell() = default;
  // The per-user application data folder for the identifier kApplicationId
  // ("com.vyn.productivity"), or nullopt when it cannot be resolved.
  virtual std::optional<std::filesystem::path> application_data_folder() = 0;
  // Asks the event loop to end the process with `status`. Returns false when
  // the request cannot be delivered.
  virtual bool request_exit(int status) = 0;
  // Whether the session starts vyn at login, hidden in the tray: read from
  // the session's own record (on Linux the XDG autostart entry), so it shows
  // what will actually happen, whoever changed it. Fails with a text.
  virtual Outcome<LoginStart> login_start() = 0;
  // Adds or removes that start. Fails with a text, changing nothing.
  virtual Status set_login_start(LoginStart start) = 0;
};

// The XDG location: $XDG_DATA_HOME/com.vyn.productivity, or
// ~/.local/share/com.vyn.productivity; nullopt when neither variable is set
// to an absolute path.
std::optional<std::filesystem::path> xdg_application_data_folder();

}  // namespace vyn
