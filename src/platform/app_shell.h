// AppShell: process-level services of the window shell.
#pragma once

#include <filesystem>
#include <optional>

namespace vyn {

class AppShell {
 public:
  virtual ~AppShell() = default;
  // The per-user application data folder for the identifier
  // "com.vyn.productivity", or nullopt when it cannot be resolved.
  virtual std::optional<std::filesystem::path> application_data_folder() = 0;
  // Asks the event loop to end the process with `status`. Returns false when
  // the request cannot be delivered.
  virtual bool request_exit(int status) = 0;
};

// The XDG location: $XDG_DATA_HOME/com.vyn.productivity, or
// ~/.local/share/com.vyn.productivity; nullopt when neither variable is set
// to an absolute path.
std::optional<std::filesystem::path> xdg_application_data_folder();

}  // namespace vyn
