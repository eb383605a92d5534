// NoteSearchCache: what "search_notes" keeps between searches so that an
// answer over thousands of notes takes a fraction of a frame.
//
// What it holds, per note file: the bytes as last read (or written by the
// app), whether they are UTF-8, the file's stamp, and a signature of the
// three-byte sequences of the lower-cased text: a set of 4,096 bits in
// which each sequence sets the bit its hash picks. A text can only contain
// the lower-cased query if it has every sequence of the query, so a file
// whose signature lacks one of the query's bits is skipped without looking
// at its text; the others are searched exactly as without the cache. The
// signatures are stored 64 files to a block, one word per bit, so a query
// reads a few words per 64 files instead of every text.
//
// Why this and not a lower-cased copy of every text or an inverted index:
// the stored bytes are needed anyway (the snippet is cut from them and the
// match must be found exactly as the uncached search finds it), a second,
// lower-cased copy would double the memory, and an inverted index of
// trigrams takes more memory than the texts for notes of a few kilobytes.
// The signatures cost 512 bytes per file (an eighth of a 4 KB note).
//
// Exactness: every write and delete the app makes goes through update() /
// forget(); outside changes are found by comparing each file's stamp with
// the one recorded when it was read (check_stamps()), or by names a folder
// watcher reported (reload()). A file that could not be read is read again
// at every check, so one that becomes readable is seen; so is a file changed
// in the last two seconds, because a second change of the same length within
// one tick of the file system's clock would leave its stamp unchanged.
//
// Not thread-safe: lives inside NoteService, behind the note service lock.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/files.h"
#include "services/note_service/notes_index.h"
#include "text/lower_case_search.h"

namespace vyn {

// One note file as the note service reads it: its bytes, or an error text,
// and its stamp taken before reading (nullopt when nothing is there).
struct NoteFileRead {
  std::optional<FileStamp> stamp;
  std::expected<std::string, std::string> bytes;
};

// Where the cache reads note files: the note service, which alone knows how.
class NoteFiles {
 public:
  virtual ~NoteFiles() = default;
  virtual NoteFileRead read_note_file(std::string_view file_name) const = 0;
  // The file's current stamp; nullopt when nothing is there or it cannot be
  // looked at.
  virtual std::optional<FileStamp> stamp_note_file(std::string_view file_name) const = 0;
};

class NoteSearchCache {
 public:
  NoteSearchCache();

  // One search result before it is written out.
  struct Match {
    const NotesIndex::Entry* entry;
    std::optional<text::TextSpan> content;  // where the query is in the text
  };

  // The notes that match `lowered_query` (not empty) in display order: the
  // uncached search's answer exactly. Files the index names that are not
  // cached yet are read first.
  std::vector<Match> search(const NotesIndex& index, std::string_view lowered_query,
                            const NoteFiles& files);
  // The cached bytes of the file behind `entry` (search() must have seen it).
  std::string_view text_of(const NotesIndex::Entry& entry) const;

  // Reads again every file whose stamp changed since it was read, and every
  // file that could not be read. Answers how many files were read again.
  size_t check_stamps(const NoteFiles& files);
  // Reads `file_name` again if the cache holds it (a watcher saw it change).
  void reload(std::string_view file_name, const NoteFiles& files);
  // `file_name` now holds `bytes` (the app wrote them, or read them after a
  // watcher reported a change); `stamp` is the file's.
  void update(std::string_view file_name, std::string_view bytes,
              const std::optional<FileStamp>& stamp);
  // The app deleted `file_name`.
  void forget(std::string_view file_name);

  size_t file_count() const { return files_.size(); }
  // Bytes held: texts, signatures and bookkeeping.
  size_t memory_bytes() const;

  static constexpr size_t kSignatureBits = 4096;

 private:
  struct CachedFile {
    std::string name;
    std::string bytes;  // empty when missing or unreadable
    std::optional<FileStamp> stamp;
    bool readable = true;  // false: read again at every check
    // Changed so recently that another change within the same tick of the
    // file system's clock would leave the stamp as it is: read again at
    // every check until the stamp is old enough to be trusted.
    bool racy = false;
    bool valid_utf8 = true;
    // Where capital sigmas lower-case to the final form, so no text needs
    // lower-casing whole (see text::final_sigma_offsets).
    std::vector<size_t> final_sigmas;
  };
  using Block = std::array<uint64_t, kSignatureBits>;
  void reserve(size_t files);

  uint32_t slot_for(const NotesIndex::Entry& entry, const NoteFiles& files);
  uint32_t add_file(std::string_view file_name, const NoteFiles& files);
  void load(uint32_t slot, const NoteFiles& files);
  void set_text(uint32_t slot, std::string bytes);
  void set_stamp(CachedFile& file, const std::optional<FileStamp>& stamp);
  void sign(uint32_t slot);
  std::vector<uint32_t> candidates(std::string_view lowered_query) const;

  // Entries remember their slot for this generation; a new cache is a new
  // generation, so no entry can carry a slot of another cache.
  uint64_t generation_;
  std::vector<CachedFile> files_;
  std::unordered_map<std::string, uint32_t> slot_by_name_;
  // Held one by one, so a growing cache never holds spare blocks.
  std::vector<std::unique_ptr<Block>> blocks_;
};

}  // namespace vyn
