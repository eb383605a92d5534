/*
 * Keeps two entries in GNOME's list of custom shortcuts through GSettings. An entry has two parts,
 * its path in the shared list and its name, command and binding stored at that path; being in the
 * list is what makes it count as added. add() therefore writes the values first and the list last,
 * while remove() shortens the list first and resets the values after. Both read the whole list,
 * change only the paths from entries(), and write it back, which keeps the person's other
 * shortcuts and their order.
 */
#include "platform/gtk/gnome_custom_shortcuts.h"

#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gsettingsbackend.h>

#include <algorithm>

#include "platform/linux/desktop_key_bindings.h"

namespace vyn::gtk {
namespace {

constexpr const char* kListSchema = "org.gnome.settings-daemon.plugins.media-keys";
constexpr const char* kListKey = "custom-keybindings";
constexpr const char* kEntrySchema =
    "org.gnome.settings-daemon.plugins.media-keys.custom-keybinding";
constexpr const char* kPathPrefix =
    "/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/";

// Looks the schema up instead of calling g_settings_new(), which aborts the program when a schema
// is not installed. The caller owns the returned reference; null means not found.
GSettingsSchema* lookup(const char* id) {
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  return source != nullptr ? g_settings_schema_source_lookup(source, id, TRUE) : nullptr;
}

std::vector<std::string> read_list(GSettings* settings) {
  gchar** paths = g_settings_get_strv(settings, kListKey);
  std::vector<std::string> list;
  for (gchar** path = paths; path != nullptr && *path != nullptr; ++path) list.emplace_back(*path);
  g_strfreev(paths);
  return list;
}

Status write_list(GSettings* settings, const std::vector<std::string>& list) {
  std::vector<const gchar*> paths;
  for (const std::string& path : list) paths.push_back(path.c_str());
  // g_settings_set_strv() takes a null-terminated array. The pointers borrow from list, which
  // outlives the call.
  paths.push_back(nullptr);
  if (!g_settings_set_strv(settings, kListKey, paths.data())) {
    return failure("GNOME's list of custom shortcuts cannot be changed");
  }
  return ok_status();
}

bool listed(const std::vector<std::string>& list, const std::string& path) {
  return std::ranges::find(list, path) != list.end();
}

}  // namespace

// Takes a reference of its own, so the caller may release theirs. Null is kept and later selects
// the default backend.
GnomeCustomShortcuts::GnomeCustomShortcuts(GSettingsBackend* backend)
    : backend_(backend != nullptr ? G_SETTINGS_BACKEND(g_object_ref(backend)) : nullptr) {}

GnomeCustomShortcuts::~GnomeCustomShortcuts() {
  if (backend_ != nullptr) g_object_unref(backend_);
}

bool GnomeCustomShortcuts::available() {
  GSettingsSchema* list = lookup(kListSchema);
  GSettingsSchema* entry = lookup(kEntrySchema);
  // The key is checked as well as the schemas, since GSettings aborts when asked for a key its
  // schema lacks.
  const bool found =
      list != nullptr && entry != nullptr && g_settings_schema_has_key(list, kListKey);
  if (list != nullptr) g_settings_schema_unref(list);
  if (entry != nullptr) g_settings_schema_unref(entry);
  return found;
}

// The paths identify the entries for added(), add() and remove() alike: with a path changed here,
// remove() would no longer find an entry saved under the old one. GSettings requires the trailing
// slash.
std::vector<GnomeCustomShortcuts::Entry> GnomeCustomShortcuts::entries() {
  return {
      {std::string(kPathPrefix) + "vyn-quick-note/", "vyn: quick note",
       action_command("toggle-quick-note"), "<Control><Shift>space"},
      {std::string(kPathPrefix) + "vyn-clipboard-panel/", "vyn: clipboard history",
       action_command("toggle-clipboard-panel"), "<Control><Shift>v"},
  };
}

// path stays null for the list's schema, which has a fixed place, and is required for the entry
// schema, which has none. The caller releases the result.
GSettings* GnomeCustomShortcuts::open(const char* schema_id, const char* path) {
  GSettingsSchema* schema = lookup(schema_id);
  if (schema == nullptr) return nullptr;
  GSettings* settings = g_settings_new_full(schema, backend_, path);
  g_settings_schema_unref(schema);
  return settings;
}

Outcome<bool> GnomeCustomShortcuts::added() {
  GSettings* settings = open(kListSchema);
  if (settings == nullptr) return failure("GNOME's settings daemon is not installed");
  const std::vector<std::string> list = read_list(settings);
  g_object_unref(settings);
  // Compares paths only, so an entry whose keys the person changed still counts, and one missing
  // path makes the answer false.
  return std::ranges::all_of(entries(),
                             [&](const Entry& entry) { return listed(list, entry.path); });
}

Status GnomeCustomShortcuts::add() {
  GSettings* settings = open(kListSchema);
  if (settings == nullptr) return failure("GNOME's settings daemon is not installed");
  // Checked before any entry is written, so a locked list leaves nothing behind.
  if (!g_settings_is_writable(settings, kListKey)) {
    g_object_unref(settings);
    return failure("GNOME's custom shortcuts are locked by the system's settings");
  }
  std::vector<std::string> list = read_list(settings);
  Status written = ok_status();
  // An entry is written before its path joins the list, so GNOME never
  // binds a half-written one.
  for (const Entry& entry : entries()) {
    // With custom0 and vyn-quick-note listed, only the clipboard entry is written and appended;
    // the quick note keeps whatever binding it has.
    if (listed(list, entry.path)) continue;
    GSettings* keys = open(kEntrySchema, entry.path.c_str());
    const bool set = keys != nullptr && g_settings_set_string(keys, "name", entry.name.c_str()) &&
                     g_settings_set_string(keys, "command", entry.command.c_str()) &&
                     g_settings_set_string(keys, "binding", entry.binding.c_str());
    if (keys != nullptr) g_object_unref(keys);
    if (!set) {
      written = failure("GNOME's custom shortcut at " + entry.path + " cannot be written");
      // Leaves the stored list as it was, so entries written earlier in this run stay unbound.
      break;
    }
    list.push_back(entry.path);
  }
  if (written) written = write_list(settings, list);
  g_settings_sync();
  g_object_unref(settings);
  return written;
}

Status GnomeCustomShortcuts::remove() {
  GSettings* settings = open(kListSchema);
  if (settings == nullptr) return failure("GNOME's settings daemon is not installed");
  std::vector<std::string> list = read_list(settings);
  const size_t before = list.size();
  // Erases every occurrence, so a path listed twice goes completely.
  for (const Entry& entry : entries()) std::erase(list, entry.path);
  // An unchanged length means none of vyn's paths was listed; the write is skipped, yet the keys
  // below are still reset.
  Status written = list.size() == before ? ok_status() : write_list(settings, list);
  // If the list could not be written, the entries are still bound and must keep their values.
  if (written) {
    // Out of the list, the entries bind nothing; their keys go too.
    for (const Entry& entry : entries()) {
      GSettings* keys = open(kEntrySchema, entry.path.c_str());
      if (keys == nullptr) continue;
      for (const char* key : {"name", "command", "binding"}) g_settings_reset(keys, key);
      g_object_unref(keys);
    }
  }
  g_settings_sync();
  g_object_unref(settings);
  return written;
}

}  // namespace vyn::gtk
