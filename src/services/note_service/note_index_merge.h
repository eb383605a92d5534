// Merging two notes indexes: the one this app holds and one that arrived
// from elsewhere (another computer's "index.json" brought by a file
// synchroniser, or a synchroniser's conflict copy of it).
//
// Entries are matched by id. For an id both sides have, the entry with the
// later "updatedAt" wins; on equal times a fixed rule on the other fields
// chooses, so two computers merging the same pair choose alike. An entry
// only one side has is kept: a note deleted on one computer and edited on
// the other comes back rather than being lost. Two exceptions let a plain
// delete travel (without them a note deleted on one computer would come back
// empty on both): an entry only we have whose file is gone here was deleted
// on the other computer (the synchroniser removed its file, and its list no
// longer has it), so it goes; and an entry only they have that we deleted
// after its last change stays deleted. Ours keep their order; the entries
// only the other side has follow, in its order.
// Pure functions; thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "services/note_service/note_records.h"

namespace vyn {

struct IndexMerge {
  // Positions in ours whose entry the other side's replaces.
  std::vector<std::pair<size_t, NoteMetadata>> replaced;
  // Positions in ours, ascending, whose entry goes (deleted elsewhere).
  std::vector<size_t> removed;
  // Entries only the other side has, to append.
  std::vector<NoteMetadata> added;

  bool changes_ours() const { return !replaced.empty() || !removed.empty() || !added.empty(); }
};

// What the app knows beyond the two lists.
struct MergeFacts {
  // Whether the file of an entry exists here.
  std::function<bool(const NoteMetadata&)> has_file = [](const NoteMetadata&) { return true; };
  // When this app deleted a note with this id, if it did (epoch ms).
  std::function<std::optional<uint64_t>(std::string_view id)> deleted_at =
      [](std::string_view) -> std::optional<uint64_t> { return std::nullopt; };
};

IndexMerge merge_indexes(std::span<const NoteMetadata> ours, std::span<const NoteMetadata> theirs,
                         const MergeFacts& facts = {});

// Ours with the merge applied.
std::vector<NoteMetadata> merged_list(std::span<const NoteMetadata> ours, const IndexMerge& merge);

// Whether two lists hold the same entries, whatever their order.
bool same_entries(std::span<const NoteMetadata> a, std::span<const NoteMetadata> b);

}  // namespace vyn
