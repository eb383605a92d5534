// The pictures the pages show, served by every backend's document server
// under "/media/" of the interface's own origin (never from file://):
//
//   /media/clipboard/<hash>.png            a clipboard history image
//   /media/clipboard/<hash>.thumbnail.png  its thumbnail (the image itself
//                                          where the thumbnail is missing)
//   /media/notes/<path>                    a picture a note shows, by its
//                                          path inside the notes folder
//
// A note's path comes from Markdown anyone can write, so it is held to what
// cannot leave the notes folder: plain segments (no "..", no "." and no
// empty ones, no separators or drive marks once decoded), every folder on
// the way a real folder and the file a regular file (never a link), at most
// as large as a note may be. A file is served only when its bytes are an
// image of a format the program takes (never SVG), with that format's type.
// Thread-safe: pure functions but for the reads.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/shared/interface_documents.h"

namespace vyn::shared {

struct MediaFolders {
  std::filesystem::path clipboard_images;
  std::filesystem::path notes;
};

inline constexpr std::string_view kMediaPrefix = "/media/";

// Whether `path` (an address's path under the origin) asks for a picture.
inline bool is_media_path(std::string_view path) { return path.starts_with(kMediaPrefix); }

// The file `path` names (as the address spelt it, percent-encoded), with the
// most bytes it may have and the file to serve in its place when it is
// missing; nullopt for a path that names no picture.
struct MediaFile {
  std::filesystem::path path;
  uint64_t max_bytes = 0;
  std::optional<std::filesystem::path> stand_in;
};
std::optional<MediaFile> media_file(const MediaFolders& folders, std::string_view path);

// The picture as a document (its type from its own bytes), or nullopt when
// the file is missing, is no regular file, is too large or is no image.
std::optional<ServedDocument> read_media(const MediaFile& file);

// media_file() then read_media().
std::optional<ServedDocument> serve_media(const MediaFolders& folders, std::string_view path);

}  // namespace vyn::shared
