/*
 * Names a note's picture after the note and the picture's content, and stores it in the
 * attachments folder. save() checks the size first, then makes the folder, works out the name and
 * writes the file unless a regular file of that name and size is there. Both successful ways out
 * give the same relative path, so saving a picture again is harmless to the Markdown.
 */
#include "services/note_service/note_attachments.h"

#include <system_error>

#include "common/files.h"
#include "common/sha256.h"

namespace vyn::note_attachments {
namespace {

constexpr size_t kLongestStem = 60;

// Explicit ranges keep the answer independent of the locale, and bytes of a multi-byte letter fail
// them all.
bool is_plain(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '.';
}

}  // namespace

// For "café notes.md" the two bytes of the letter and the space after it become a single "-",
// giving the stem "caf-notes".
std::string file_name_for(std::string_view note_file_name, std::string_view png) {
  std::string_view stem = note_file_name;
  if (stem.ends_with(".md")) stem.remove_suffix(3);
  std::string name;
  for (char c : stem) {
    const char kept = is_plain(c) ? c : '-';
    // Runs of replaced characters (a multi-byte letter) become one "-".
    if (kept == '-' && name.ends_with('-')) continue;
    name += kept;
    if (name.size() == kLongestStem) break;
  }
  // No hidden file, no "--" before the hash, and never an empty name.
  while (!name.empty() && (name.front() == '.' || name.front() == '-')) name.erase(0, 1);
  while (!name.empty() && name.back() == '-') name.pop_back();
  // Reached when nothing usable is left, as with a name written wholly in non-ASCII letters.
  if (name.empty()) name = "note";
  return name + "-" + sha256_hex(png).substr(0, 8) + ".png";
}

std::expected<std::string, std::string> save(FileSystem& files,
                                             const std::filesystem::path& notes_folder,
                                             std::string_view note_file_name,
                                             std::string_view png) {
  if (png.size() > kLargestAttachmentBytes) {
    return std::unexpected("the picture is larger than a note may hold (16 MiB)");
  }
  const std::filesystem::path folder = notes_folder / std::string(kFolderName);
  if (auto created = create_folders(files, folder); !created) {
    return std::unexpected("Failed to create the attachments folder: " + created.error());
  }
  const std::string name = file_name_for(note_file_name, png);
  const std::filesystem::path path = folder / name;
  // Passing an error code keeps a missing file from throwing. symlink_status does not follow
  // links, so a link under this name is not taken for the saved picture.
  std::error_code error;
  if (std::filesystem::symlink_status(path, error).type() == std::filesystem::file_type::regular &&
      std::filesystem::file_size(path, error) == png.size() && !error) {
    // The name carries the content's hash: the same picture, already saved.
    return std::string(kFolderName) + "/" + name;
  }
  if (auto written = replace_file(files, path, png); !written) {
    return std::unexpected("Failed to write the picture: " + written.error());
  }
  return std::string(kFolderName) + "/" + name;
}

}  // namespace vyn::note_attachments
