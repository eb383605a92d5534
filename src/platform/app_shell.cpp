/*
 * Resolves the data folder from environment variables alone; it builds a path without touching the
 * disk, so the folder may not exist.
 */
#include "platform/app_shell.h"

#include <cstdlib>

namespace vyn {

std::optional<std::filesystem::path> xdg_application_data_folder() {
  constexpr const char* kIdentifier = "com.vyn.productivity";
  // An empty or relative value counts as unset and falls through to HOME.
  if (const char* data_home = std::getenv("XDG_DATA_HOME");
      data_home != nullptr && std::filesystem::path(data_home).is_absolute()) {
    return std::filesystem::path(data_home) / kIdentifier;
  }
  if (const char* home = std::getenv("HOME");
      home != nullptr && std::filesystem::path(home).is_absolute()) {
    return std::filesystem::path(home) / ".local" / "share" / kIdentifier;
  }
  return std::nullopt;
}

}  // namespace vyn
