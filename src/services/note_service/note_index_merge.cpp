#include "services/note_service/note_index_merge.h"

#include <algorithm>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

namespace vyn {
namespace {

// Whether `candidate` should replace `current`: later first, then a fixed
// order on the rest, the same on every computer.
bool wins_over(const NoteMetadata& candidate, const NoteMetadata& current) {
  const auto key = [](const NoteMetadata& note) {
    return std::tie(note.updated_at, note.size, note.title, note.file_name, note.created_at,
                    note.id);
  };
  return key(candidate) > key(current);
}

}  // namespace

IndexMerge merge_indexes(std::span<const NoteMetadata> ours, std::span<const NoteMetadata> theirs,
                         const MergeFacts& facts) {
  // The first entry of each id on their side is the one matched, as a
  // look-up by id finds the first.
  std::unordered_map<std::string_view, const NoteMetadata*> theirs_by_id;
  for (const NoteMetadata& note : theirs) theirs_by_id.emplace(note.id, &note);
  std::unordered_set<std::string_view> our_ids;
  // Entries only we have, by file name.
  std::unordered_map<std::string_view, size_t> only_ours_by_file;
  IndexMerge merge;
  for (size_t position = 0; position < ours.size(); ++position) {
    const NoteMetadata& note = ours[position];
    if (!our_ids.insert(note.id).second) continue;  // a repeated id keeps its entry
    auto found = theirs_by_id.find(note.id);
    if (found == theirs_by_id.end()) {
      only_ours_by_file.emplace(note.file_name, position);
    } else if (wins_over(*found->second, note)) {
      merge.replaced.emplace_back(position, *found->second);
    }
  }
  for (const NoteMetadata& note : theirs) {
    if (our_ids.contains(note.id)) continue;
    const auto deleted_at = facts.deleted_at(note.id);
    if (deleted_at && note.updated_at <= *deleted_at) continue;
    // One file listed under two ids, one on each side: one note (a file
    // that arrived before the list naming it was taken in as a new note
    // here). Both computers keep the same one of the two.
    auto same_file = only_ours_by_file.find(note.file_name);
    if (same_file != only_ours_by_file.end()) {
      const size_t position = same_file->second;
      only_ours_by_file.erase(same_file);
      if (wins_over(note, ours[position])) merge.replaced.emplace_back(position, note);
      continue;
    }
    merge.added.push_back(note);
  }
  for (const auto& [file_name, position] : only_ours_by_file) {
    if (!facts.has_file(ours[position])) merge.removed.push_back(position);
  }
  std::sort(merge.removed.begin(), merge.removed.end());
  std::sort(merge.replaced.begin(), merge.replaced.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  return merge;
}

std::vector<NoteMetadata> merged_list(std::span<const NoteMetadata> ours, const IndexMerge& merge) {
  std::vector<NoteMetadata> merged(ours.begin(), ours.end());
  for (const auto& [position, note] : merge.replaced) merged[position] = note;
  for (auto position = merge.removed.rbegin(); position != merge.removed.rend(); ++position) {
    merged.erase(merged.begin() + static_cast<std::ptrdiff_t>(*position));
  }
  merged.insert(merged.end(), merge.added.begin(), merge.added.end());
  return merged;
}

bool same_entries(std::span<const NoteMetadata> a, std::span<const NoteMetadata> b) {
  if (a.size() != b.size()) return false;
  const auto ordered = [](std::span<const NoteMetadata> list) {
    std::vector<const NoteMetadata*> sorted;
    for (const NoteMetadata& note : list) sorted.push_back(&note);
    std::sort(sorted.begin(), sorted.end(), [](const NoteMetadata* x, const NoteMetadata* y) {
      return std::tie(x->id, x->updated_at, x->size, x->title, x->file_name, x->created_at) <
             std::tie(y->id, y->updated_at, y->size, y->title, y->file_name, y->created_at);
    });
    return sorted;
  };
  const auto left = ordered(a);
  const auto right = ordered(b);
  for (size_t k = 0; k < left.size(); ++k) {
    if (!(*left[k] == *right[k])) return false;
  }
  return true;
}

}  // namespace vyn
