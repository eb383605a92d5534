// GnomeCustomShortcuts: vyn's two toggles as custom keyboard shortcuts of
// GNOME's settings daemon, which binds them for the whole desktop (GNOME
// before 48 offers programs no other way), each running vyn's application
// action:
//   org.gnome.settings-daemon.plugins.media-keys custom-keybindings  (the list of paths)
//   org.gnome.settings-daemon.plugins.media-keys.custom-keybinding   (name, command, binding at a
//   path)
// vyn's entries live at paths of its own (…/custom-keybindings/vyn-quick-note/
// and …/vyn-clipboard-panel/), so adding them keeps every other entry of the
// person's and removing takes exactly them, wherever GNOME's Settings moved
// their keys since. GNOME's Settings shows and edits them like the person's
// own.
//
// Threading: one thread at a time (GSettings); the desktop calls it on the
// event-loop thread.
#pragma once

#include <gio/gio.h>

#include <string>
#include <vector>

#include "platform/status.h"

namespace vyn::gtk {

class GnomeCustomShortcuts {
 public:
  // Where the entries are kept: `backend` (tests give one of their own), or
  // the session's (dconf on GNOME) when null.
  explicit GnomeCustomShortcuts(GSettingsBackend* backend = nullptr);
  ~GnomeCustomShortcuts();
  GnomeCustomShortcuts(const GnomeCustomShortcuts&) = delete;
  GnomeCustomShortcuts& operator=(const GnomeCustomShortcuts&) = delete;

  // Whether GNOME's settings daemon's schemas are installed (without them
  // there is nothing to add to).
  static bool available();

  struct Entry {
    std::string path;
    std::string name;
    std::string command;
    std::string binding;  // "<Control><Shift>space"
  };
  // vyn's two entries, each with the keys it has in the list of paths.
  static std::vector<Entry> entries();

  // Whether both of vyn's entries are in the list.
  Outcome<bool> added();
  // Writes vyn's entries (keys that were changed since an earlier add stay
  // as the person set them) and puts their paths at the end of the list.
  Status add();
  // Takes vyn's paths out of the list and resets their keys.
  Status remove();

 private:
  GSettings* open(const char* schema, const char* path = nullptr);

  GSettingsBackend* backend_;
};

}  // namespace vyn::gtk
