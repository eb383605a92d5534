/*
 * Maps a media path to a file in the clipboard or notes folder, then reads it and serves it only
 * if its bytes are a known image. media_file() settles names, size limit and replacement file;
 * read_media() does the reading and the format check. For notes, media_file() also looks at the
 * disk, to check the folders on the way.
 */
#include "platform/shared/interface_media.h"

#include <system_error>
#include <vector>

#include "common/image_format.h"
#include "common/os_files.h"
#include "models/clipboard/clipboard_item.h"
#include "services/clipboard_service/clipboard_service.h"
#include "services/note_service/note_attachments.h"
#include "text/path_segment.h"

namespace vyn::shared {
namespace {

constexpr std::string_view kClipboard = "clipboard/";
constexpr std::string_view kNotes = "notes/";
// Deeper than any folder of pictures a note keeps.
constexpr size_t kMostSegments = 8;

// One segment decoded; nullopt for a broken escape or what no plain name
// holds (beside what no path segment holds, the other systems' separators
// and the folder names that lead elsewhere).
std::optional<std::string> decode_segment(std::string_view segment) {
  // Checks run on the decoded text, so `%5C` is caught as a backslash and `%2E%2E` as `..`. The
  // colon rules out drive marks such as `C:`.
  auto decoded = text::decode_path_segment(segment);
  if (!decoded || decoded->find_first_of("\\:") != std::string::npos || *decoded == "." ||
      *decoded == "..") {
    return std::nullopt;
  }
  return decoded;
}

std::optional<MediaFile> note_picture(const std::filesystem::path& notes, std::string_view rest) {
  if (notes.empty()) return std::nullopt;
  std::vector<std::string> segments;
  // `<=` gives an empty rest, or the end after a trailing slash, one last empty segment to be
  // judged like the others. For `a/b`, `at` goes 0, 2, 4 and the loop ends.
  for (size_t at = 0; at <= rest.size();) {
    const size_t slash = std::min(rest.find('/', at), rest.size());
    auto segment = decode_segment(rest.substr(at, slash - at));
    if (!segment) return std::nullopt;
    segments.push_back(std::move(*segment));
    // Checked after the push, so eight segments pass and the ninth is refused.
    if (segments.size() > kMostSegments) return std::nullopt;
    at = slash + 1;
  }
  std::filesystem::path path = notes;
  for (size_t index = 0; index < segments.size(); ++index) {
    path /= os::path_from_utf8(segments[index]);
    // The last segment names the file, so the folder check stops before it.
    if (index + 1 == segments.size()) break;
    // A folder on the way that is a link could lead anywhere.
    std::error_code error;
    // symlink_status does not follow the link, so a link to a folder reports as a link and is
    // refused. A missing folder or a failed query is no directory either.
    if (std::filesystem::symlink_status(path, error).type() !=
        std::filesystem::file_type::directory) {
      return std::nullopt;
    }
  }
  return MediaFile{std::move(path), note_attachments::kLargestAttachmentBytes, std::nullopt};
}

}  // namespace

std::optional<MediaFile> media_file(const MediaFolders& folders, std::string_view path) {
  if (!is_media_path(path)) return std::nullopt;
  const std::string_view rest = path.substr(kMediaPrefix.size());
  if (rest.starts_with(kClipboard)) {
    const std::string_view name = rest.substr(kClipboard.size());
    // Joined to an empty folder, the name would be a path relative to the working directory.
    if (folders.clipboard_images.empty()) return std::nullopt;
    // Clipboard names are matched as the address spelt them, without decoding.
    if (is_image_file_name(name)) {
      return MediaFile{folders.clipboard_images / std::string(name),
                       ClipboardService::kMaxImageBytes, std::nullopt};
    }
    if (is_thumbnail_file_name(name)) {
      // The first 64 characters are the hash, so `<hash>.thumbnail.png` falls back to
      // `<hash>.png`.
      return MediaFile{folders.clipboard_images / std::string(name),
                       ClipboardService::kMaxImageBytes,
                       folders.clipboard_images / (std::string(name.substr(0, 64)) + ".png")};
    }
    return std::nullopt;
  }
  if (rest.starts_with(kNotes)) return note_picture(folders.notes, rest.substr(kNotes.size()));
  return std::nullopt;
}

std::optional<ServedDocument> read_media(const MediaFile& file) {
  auto bytes = os::read_regular_file(file.path, file.max_bytes);
  // Only a missing file is replaced; one that is too large or fails to read for another reason is
  // not served.
  if (!bytes && bytes.error().kind == os::Error::Kind::NotFound && file.stand_in) {
    bytes = os::read_regular_file(*file.stand_in, file.max_bytes);
  }
  if (!bytes) return std::nullopt;
  // The type comes from the content, so a misleading file name cannot choose it.
  const std::optional<ImageFormat> format = sniff_image_format(*bytes);
  if (!format) return std::nullopt;
  return ServedDocument{std::string(mime_type_of(*format)), std::move(*bytes),
                        content_security_policy({})};
}

std::optional<ServedDocument> serve_media(const MediaFolders& folders, std::string_view path) {
  const std::optional<MediaFile> file = media_file(folders, path);
  if (!file) return std::nullopt;
  return read_media(*file);
}

}  // namespace vyn::shared
