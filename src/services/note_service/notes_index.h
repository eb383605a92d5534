// NotesIndex: the list of notes in memory, together with what is derived
// from it and kept between changes: each entry's compact JSON form (as
// "list_notes" answers and "notes:changed" carries it) and lower-cased
// title, the display order (most recently updated first, ties in index
// order), and "index.json" as runs of consecutive entries' lines. A change
// re-derives only the entry it touches and the run it is in, so changing one
// note among 50,000 serialises 64 entries, not 50,000, and the file is
// written from the kept runs in a few hundred large pieces.
// Not thread-safe: lives inside NoteService, behind the note service lock.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <ranges>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "services/note_service/note_records.h"

namespace vyn {

class NotesIndex {
 public:
  // One entry with its derived forms. The forms are filled when first asked
  // for and emptied by every change of the entry.
  struct Entry {
    NoteMetadata note;
    uint64_t order = 0;  // rises with the index position; breaks display ties

    // Its compact JSON object; never changed in place, so a list of these
    // taken for an event stays what it was after later changes.
    mutable std::shared_ptr<const std::string> compact_text;
    mutable std::optional<std::string> lowered_title;
    // Where the search keeps this entry's file, valid while the generation
    // matches the search's (see NoteSearchCache).
    mutable uint32_t search_slot = 0;
    mutable uint64_t search_generation = 0;
  };

  NotesIndex() = default;
  explicit NotesIndex(std::vector<NoteMetadata> notes);
  NotesIndex(NotesIndex&&) = default;
  NotesIndex& operator=(NotesIndex&&) = default;

  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  // The entries' records in index order (the order of creation).
  auto notes() const {
    return entries_ |
           std::views::transform([](const std::unique_ptr<Entry>& entry) -> const NoteMetadata& {
             return entry->note;
           });
  }
  const NoteMetadata& at(size_t position) const { return entries_[position]->note; }
  std::vector<NoteMetadata> to_vector() const;

  // The position of the first entry with exactly this id.
  std::optional<size_t> position_of(std::string_view id) const;
  const NoteMetadata* find(std::string_view id) const;

  void append(NoteMetadata note);
  // Changes the entry at `position` in place.
  void replace(size_t position, NoteMetadata note);
  NoteMetadata remove(size_t position);
  // Replaces the whole list (kept forms of unchanged entries are dropped).
  void assign(std::vector<NoteMetadata> notes);

  // Most recently updated first; equal times keep index order.
  std::span<const Entry* const> sorted() const { return sorted_; }
  std::vector<NoteMetadata> sorted_notes() const;

  // "index.json" as pieces to be written one after another: exactly the
  // two-space indented dump of {"notes": [...]}. The pieces stay valid until
  // the next change. Throws the dump's error when a text is not UTF-8.
  // Consecutive entries are kept joined in runs of this many.
  static constexpr size_t kFileRunLength = 64;
  std::vector<std::string_view> file_pieces() const;
  // The sorted list as compact JSON, exactly the dump of the list's array
  // (ill-formed UTF-8 replaced as the dump replaces it). Kept until the next
  // change.
  const std::string& sorted_json() const;
  // The entries' compact objects in display order, kept until the next
  // change and valid after it: an event's payload, written out only when
  // someone listens (join_sorted gives exactly sorted_json()).
  using SortedPieces = std::vector<std::shared_ptr<const std::string>>;
  std::shared_ptr<const SortedPieces> sorted_pieces() const;
  static std::string join_sorted(const SortedPieces& pieces);
  // The entry's title, lower-cased.
  const std::string& lowered_title(const Entry& entry) const;

 private:
  void insert_sorted(const Entry* entry);
  void erase_sorted(const Entry* entry);
  void rebuild_sorted();
  void forget_sorted();
  // Drops the kept runs from the one holding `position` to the end.
  void forget_runs_from(size_t position);

  // Entries are held by pointer so the display order can point at them.
  std::vector<std::unique_ptr<Entry>> entries_;
  std::vector<const Entry*> sorted_;
  uint64_t next_order_ = 0;
  // Never changed in place: a change makes the next one.
  mutable std::optional<std::string> sorted_json_;
  mutable std::shared_ptr<const SortedPieces> sorted_pieces_;
  // Run k: the lines of entries [k * kFileRunLength, (k + 1) * kFileRunLength)
  // with the separators between them; empty when not yet joined.
  mutable std::vector<std::string> file_runs_;
};

// One entry's compact JSON object.
std::string note_compact_json(const NoteMetadata& note);

}  // namespace vyn
