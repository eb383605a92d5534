// The XDG autostart entry through which a Linux desktop session starts vyn
// at login: "$XDG_CONFIG_HOME/autostart/com.vyn.productivity.desktop"
// (~/.config when XDG_CONFIG_HOME is not set), running `vyn --hidden`.
// Thread-compatible: the file is the only state, and callers serialise
// changes.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/app_shell.h"
#include "platform/status.h"

namespace vyn::gtk {

// Where the entry lives; nullopt when neither XDG_CONFIG_HOME nor HOME is an
// absolute path.
std::optional<std::filesystem::path> autostart_entry_path();

// The command line of the entry: "vyn --hidden" when the `vyn` found on PATH
// is `program`, otherwise `program`'s own path, quoted as desktop entries
// require, so a copy installed elsewhere starts itself.
std::string autostart_command(const std::filesystem::path& program);

// The entry's text for `command`.
std::string autostart_entry(std::string_view command);

// On when the entry exists and is not disabled (Hidden=true, or GNOME's
// X-GNOME-Autostart-enabled=false); an entry that cannot be parsed does not
// start anything either. Fails with a text when the file exists but cannot
// be read.
Outcome<LoginStart> read_autostart(const std::filesystem::path& entry);

// Writes the entry (through a temporary file and a rename) or removes it.
// Fails with a text.
Status write_autostart(const std::filesystem::path& entry, LoginStart start,
                       std::string_view command);

}  // namespace vyn::gtk
