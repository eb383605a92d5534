// SyncIdentity: who this computer is to the sync folder and where that
// folder is, kept in "sync.json" in the data folder (never in the sync folder
// itself, which other computers see):
//
//   {"deviceId": "k3v5q7x2m9a4b", "deviceName": "laptop", "folder": null}
//
// "deviceId" is random, made on the first start; it names this computer's
// folder inside the sync folder. "folder" is null for the default place
// (the data folder's "sync"), else the folder the user chose.
//
// The file is replaced the durable way (common/files.h). One that exists
// but cannot be read is copied aside before a new identity replaces it (the
// computer then writes under a new id; what it wrote under the old one stays
// in the sync folder and is read like any other computer's).
//
// Pure data and file functions; thread-compatible.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "common/file_system.h"

namespace vyn {

struct SyncIdentity {
  std::string device_id;
  std::string device_name;
  std::optional<std::filesystem::path> folder;  // nullopt: the default one
  bool operator==(const SyncIdentity&) const = default;
};

inline constexpr size_t kMaxDeviceNameBytes = 100;

// The name as it is kept: white space trimmed, at most kMaxDeviceNameBytes
// bytes (cut at a character boundary); nullopt when nothing is left.
std::optional<std::string> cleaned_device_name(std::string_view name);

// Reads `file`. Missing: a new identity named `computer_name` (or
// "This computer" when that is empty) is made and written. Damaged: kept
// aside, a new identity made, one line written to `warnings`. A failure to
// write is reported on `warnings`; the identity holds for this run all the
// same. Every write goes through `files`.
SyncIdentity load_sync_identity(FileSystem& files, const std::filesystem::path& file,
                                std::string_view computer_name, std::ostream& warnings);

// Writes `identity` to `file`. Fails with the system's text.
std::expected<void, std::string> save_sync_identity(FileSystem& files,
                                                    const std::filesystem::path& file,
                                                    const SyncIdentity& identity);

}  // namespace vyn
