/*
 * Reads, checks, makes and writes the small JSON file that says who this computer is.
 * load_sync_identity() hands the file's text to parse_identity() and falls back on new_identity()
 * when there is nothing usable. Names read from the file or taken from the computer both pass
 * through cleaned_device_name(); save_sync_identity() writes what it is given.
 */
#include "services/sync_service/sync_identity.h"

#include "common/files.h"
#include "common/json.h"
#include "common/os_files.h"
#include "common/strict_json.h"
#include "services/sync_service/day_change.h"
#include "text/unicode_text.h"

namespace vyn {
namespace {

// Only the device id is required. A name or folder that is missing or of the wrong type falls back
// to its default, so such a file still keeps its id.
std::expected<SyncIdentity, std::string> parse_identity(const std::string& text) {
  auto json = parse_strict_json(text);
  if (!json) return std::unexpected(json.error());
  if (!json->is_object()) return std::unexpected(std::string("not a JSON object"));
  const auto id = json->find("deviceId");
  const auto name = json->find("deviceName");
  const auto folder = json->find("folder");
  // The order matters: the end check guards the dereference, and get_ref() throws on a value that
  // is not a string.
  if (id == json->end() || !id->is_string() || !is_device_id(id->get_ref<const std::string&>())) {
    return std::unexpected(std::string("no valid \"deviceId\""));
  }
  SyncIdentity identity;
  identity.device_id = id->get<std::string>();
  if (name != json->end() && name->is_string()) {
    if (auto cleaned = cleaned_device_name(name->get_ref<const std::string&>())) {
      identity.device_name = *cleaned;
    }
  }
  if (identity.device_name.empty()) identity.device_name = "This computer";
  if (folder != json->end() && folder->is_string() &&
      !folder->get_ref<const std::string&>().empty()) {
    identity.folder = os::path_from_utf8(folder->get_ref<const std::string&>());
  }
  return identity;
}

SyncIdentity new_identity(std::string_view computer_name) {
  SyncIdentity identity;
  identity.device_id = new_device_id();
  identity.device_name = cleaned_device_name(computer_name).value_or("This computer");
  return identity;
}

}  // namespace

std::optional<std::string> cleaned_device_name(std::string_view name) {
  std::string_view trimmed = text::trim(name);
  if (trimmed.size() > kMaxDeviceNameBytes) {
    // The text is longer than the limit, so trimmed[cut] exists. With 99 letters and then a
    // two-byte character, byte 100 is its second half; cut goes back to 99 and the character is
    // dropped whole.
    size_t cut = kMaxDeviceNameBytes;
    // Never inside a character: back off continuation bytes.
    while (cut > 0 && (static_cast<unsigned char>(trimmed[cut]) & 0xC0) == 0x80) --cut;
    // Trimmed again, because the cut may leave white space at the end.
    trimmed = text::trim(trimmed.substr(0, cut));
  }
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

std::expected<void, std::string> save_sync_identity(FileSystem& files,
                                                    const std::filesystem::path& file,
                                                    const SyncIdentity& identity) {
  Json json = Json::object();
  json["deviceId"] = identity.device_id;
  json["deviceName"] = identity.device_name;
  json["folder"] = identity.folder ? Json(os::utf8_of(*identity.folder)) : Json(nullptr);
  std::string text;
  // dump() throws on text that is not valid UTF-8; callers get an error value instead.
  try {
    text = json.dump(2);
  } catch (const std::exception& error) {
    return std::unexpected(std::string(error.what()));
  }
  return replace_file(files, file, text);
}

SyncIdentity load_sync_identity(FileSystem& files, const std::filesystem::path& file,
                                std::string_view computer_name, std::ostream& warnings) {
  // Three outcomes: an error when reading failed, an empty optional when the file is missing, else
  // its text.
  auto text = read_file_if_present(file);
  if (text && *text) {
    auto identity = parse_identity(**text);
    if (identity) return *identity;
    warnings << "[vyn Sync Warning] " << os::utf8_of(file) << " cannot be read ("
             << identity.error() << "); it is kept aside and this computer takes a new device id\n"
             << std::flush;
    if (auto aside = preserve_aside(files, file); !aside) {
      // Not replaced, so it is not lost: this run goes on under a new id.
      warnings << "[vyn Sync Warning] Could not keep " << os::utf8_of(file)
               << " aside: " << aside.error() << '\n'
               << std::flush;
      return new_identity(computer_name);
    }
  } else if (!text) {
    warnings << "[vyn Sync Warning] Could not read " << os::utf8_of(file) << ": " << text.error()
             << '\n'
             << std::flush;
    // Nothing is written over a file that could not be read, as it may still hold the old id. The
    // new one lasts for this run.
    return new_identity(computer_name);
  }
  // Reached when the file is missing or a damaged one has been kept aside.
  SyncIdentity identity = new_identity(computer_name);
  if (auto saved = save_sync_identity(files, file, identity); !saved) {
    warnings << "[vyn Sync Warning] Could not write " << os::utf8_of(file) << ": " << saved.error()
             << '\n'
             << std::flush;
  }
  return identity;
}

}  // namespace vyn
