// Pictures in notes: PNG files in the "attachments" folder inside the notes
// folder, which a note's Markdown shows as ![](attachments/<name>). The
// folder travels with the notes (a synchroniser of the notes folder carries
// it). A picture no note shows any more is left where it is: another
// program, or another copy of the note, may still use it.
// Pure functions but for save(); thread-compatible (the note service lock
// serialises the writes).
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "common/file_system.h"

namespace vyn::note_attachments {

inline constexpr std::string_view kFolderName = "attachments";
// The largest picture a note takes, as large as the largest note.
inline constexpr uint64_t kLargestAttachmentBytes = 16 * 1024 * 1024;

// "<note name>-<first 8 hex digits of the PNG's SHA-256>.png", the note's
// file name without ".md" with every character but ASCII letters, digits,
// "_" and "." as "-" (so the Markdown needs no escaping and every system can
// store it), cut to 60 characters.
std::string file_name_for(std::string_view note_file_name, std::string_view png);

// Writes `png` as the picture of the note in `note_file_name`, durably (a
// picture already there under that name is the same one, and stays).
// Answers the path the Markdown names ("attachments/<name>"). Fails with the
// system's text, or when the picture is larger than kLargestAttachmentBytes.
std::expected<std::string, std::string> save(FileSystem& files,
                                             const std::filesystem::path& notes_folder,
                                             std::string_view note_file_name, std::string_view png);

}  // namespace vyn::note_attachments
