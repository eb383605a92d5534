// Merging two notes indexes: the one this app holds and one that arrived
// from elsewhere (another computer's "index.json" brought by a file
// synchroniser, or a synchroniser's conflict copy of it).
//
// Entries are matched by id. For an id both sides have, the entry with the
// later "updatedAt" wins; on equal times a fixed rule on the other fields
// chooses, so two computers merging the same pair choose alike. An entry
// only one side has is kept: a note deleted on one computer and edited on
// the other comes back rather than being lost. Ours keep their order; the
// entries only the other side has follow, in its order.
// Pure functions; thread-safe.
#pragma once

#include <cstddef>
#include <span>
#include <utility>
#include <vector>

#include "services/note_service/note_records.h"

namespace vyn {

struct IndexMerge {
  // Positions in ours whose entry the other side's replaces.
  std::vector<std::pair<size_t, NoteMetadata>> replaced;
  // Entries only the other side has, to append.
  std::vector<NoteMetadata> added;

  bool changes_ours() const { return !replaced.empty() || !added.empty(); }
};

IndexMerge merge_indexes(std::span<const NoteMetadata> ours, std::span<const NoteMetadata> theirs);

// Ours with the merge applied.
std::vector<NoteMetadata> merged_list(std::span<const NoteMetadata> ours, const IndexMerge& merge);

// Whether two lists hold the same entries, whatever their order.
bool same_entries(std::span<const NoteMetadata> a, std::span<const NoteMetadata> b);

}  // namespace vyn
