#include "platform/app_shell.h"

#include <cstdlib>

#include "platform/application_id.h"

namespace vyn {

std::optional<std::filesystem::path> xdg_application_data_folder() {
  if (const char* data_home = std::getenv("XDG_DATA_HOME");
      data_home != nullptr && std::filesystem::path(data_home).is_absolute()) {
    return std::filesystem::path(data_home) / kApplicationId;
  }
  if (const char* home = std::getenv("HOME");
      home != nullptr && std::filesystem::path(home).is_absolute()) {
    return std::filesystem::path(home) / ".local" / "share" / kApplicationId;
  }
  return std::nullopt;
}

}  // namespace vyn
