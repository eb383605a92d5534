/*
 * Turns "start at login" into one desktop entry file and back. A caller takes the path from
 * autostart_entry_path() and the command from autostart_command(), then passes both to
 * write_autostart(), which creates or removes the file. read_autostart() derives the setting from
 * the file each time, so a change made by another program is seen too.
 */
#include "platform/gtk/xdg_autostart.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "common/os_files.h"
#include "platform/application_id.h"
#include "platform/linux/glib_error.h"

namespace vyn::gtk {
namespace {

const std::string kEntryName = std::string(kApplicationId) + ".desktop";
constexpr const char* kGroup = "Desktop Entry";

// Quoted as the desktop entry format requires for an argument with
// reserved characters; "%" is doubled everywhere, as field codes start with it.
std::string quoted_argument(std::string_view argument) {
  // "%" is not in this set: a path whose only special character is "%" stays unquoted but still
  // has it doubled. "/opt/my app/50%" contains a space, so it becomes "/opt/my app/50%%" with the
  // quotes included.
  constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
  const bool quote = argument.find_first_of(kReserved) != std::string_view::npos;
  std::string text = quote ? "\"" : "";
  for (char c : argument) {
    if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) text += '\\';
    text += c;
    if (c == '%') text += '%';
  }
  if (quote) text += '"';
  return text;
}

}  // namespace

std::optional<std::filesystem::path> autostart_entry_path() {
  // An empty or relative value counts as unset, and HOME is tried next.
  if (const char* config_home = std::getenv("XDG_CONFIG_HOME");
      config_home != nullptr && std::filesystem::path(config_home).is_absolute()) {
    return std::filesystem::path(config_home) / "autostart" / kEntryName;
  }
  if (const char* home = std::getenv("HOME");
      home != nullptr && std::filesystem::path(home).is_absolute()) {
    return std::filesystem::path(home) / ".config" / "autostart" / kEntryName;
  }
  return std::nullopt;
}

std::string autostart_command(const std::filesystem::path& program) {
  if (gchar* found = g_find_program_in_path("vyn")) {
    // With an error code, equivalent() returns false instead of throwing when a path cannot be
    // examined, so the program's own path is used.
    std::error_code error;
    const bool same = std::filesystem::equivalent(found, program, error);
    g_free(found);
    if (same) return "vyn --hidden";
  }
  return quoted_argument(program.string()) + " --hidden";
}

std::string autostart_entry(std::string_view command) {
  std::string text =
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Name=Vyn\n"
      "Comment=Start Vyn in the tray when you log in\n"
      "Exec=";
  text += command;
  text +=
      "\n"
      "Icon=";
  text += kApplicationId;
  text +=
      "\n"
      "Terminal=false\n"
      "StartupNotify=false\n"
      "X-GNOME-Autostart-enabled=true\n";
  return text;
}

Outcome<LoginStart> read_autostart(const std::filesystem::path& entry) {
  gchar* contents = nullptr;
  gsize length = 0;
  GError* error = nullptr;
  if (!g_file_get_contents(entry.c_str(), &contents, &length, &error)) {
    // No file is the normal Off state, not a failure.
    if (g_error_matches(error, G_FILE_ERROR, G_FILE_ERROR_NOENT)) {
      g_clear_error(&error);
      return LoginStart::Off;
    }
    return failure(take_error_text(error));
  }
  GKeyFile* file = g_key_file_new();
  const bool parsed = g_key_file_load_from_data(file, contents, length, G_KEY_FILE_NONE, nullptr);
  g_free(contents);
  LoginStart start = LoginStart::Off;
  if (parsed && g_key_file_has_group(file, kGroup)) {
    // A key that is absent or not a boolean reads as FALSE.
    const bool hidden = g_key_file_get_boolean(file, kGroup, "Hidden", nullptr);
    // An absent key must leave the entry enabled, but would read as FALSE; hence the has_key test
    // before the read.
    bool enabled = true;
    if (g_key_file_has_key(file, kGroup, "X-GNOME-Autostart-enabled", nullptr)) {
      enabled = g_key_file_get_boolean(file, kGroup, "X-GNOME-Autostart-enabled", nullptr);
    }
    if (!hidden && enabled) start = LoginStart::On;
  }
  g_key_file_free(file);
  return start;
}

Status write_autostart(const std::filesystem::path& entry, LoginStart start,
                       std::string_view command) {
  if (start == LoginStart::Off) {
    // An entry that is already gone counts as removed, so switching Off twice succeeds.
    if (g_remove(entry.c_str()) != 0 && errno != ENOENT) {
      // Saved first, because building the message may overwrite errno.
      const int error = errno;
      return failure("cannot remove " + entry.string() + ": " + os::error_text(error));
    }
    return {};
  }
  // This also succeeds when the folder already exists; 0700 applies only to folders it creates.
  if (g_mkdir_with_parents(entry.parent_path().c_str(), 0700) != 0) {
    const int error = errno;
    return failure("cannot make " + entry.parent_path().string() + ": " + os::error_text(error));
  }
  const std::string text = autostart_entry(command);
  GError* error = nullptr;
  if (!g_file_set_contents(entry.c_str(), text.data(), static_cast<gssize>(text.size()), &error)) {
    return failure(take_error_text(error));
  }
  return {};
}

}  // namespace vyn::gtk
