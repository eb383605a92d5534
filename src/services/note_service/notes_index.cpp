/*
 * Owns the entries in index order and keeps a second list of pointers to them in display order,
 * while const getters build the serialised texts on demand and keep them in mutable members. A
 * change to one entry updates both lists, then drops the kept texts it outdates, so the next
 * getter rebuilds just what is missing. The display list is searched by update time and order
 * number, so an entry has to leave it before its time changes and go back in afterwards.
 */
#include "services/note_service/notes_index.h"

#include <algorithm>

#include "common/json_writer.h"
#include "text/unicode_text.h"

namespace vyn {
namespace {

// Order numbers differ within one index, so no two entries compare equal and a binary search can
// land on one exact entry. Times 5, 9, 5 with orders 0, 1, 2 are shown as 1, 0, 2.
bool shown_before(const NotesIndex::Entry* a, const NotesIndex::Entry* b) {
  if (a->note.updated_at != b->note.updated_at) return a->note.updated_at > b->note.updated_at;
  return a->order < b->order;
}

void forget_forms(const NotesIndex::Entry& entry) {
  entry.compact_text.reset();
  entry.lowered_title.reset();
}

constexpr std::string_view kFileOpen = "{\n  \"notes\": [\n";
constexpr std::string_view kFileSeparator = ",\n";
constexpr std::string_view kFileClose = "\n  ]\n}";
constexpr std::string_view kFileEmpty = "{\n  \"notes\": []\n}";
// Where an entry stands in the file: an element of the root object's array.
constexpr int kEntryDepth = 2;

// The order of the keys is part of the result: the file and the compact form both come from here
// and are compared byte for byte with a dump.
void write_note(JsonWriter& out, const NoteMetadata& note) {
  out.begin_object();
  out.key("id");
  out.string(note.id);
  out.key("title");
  out.string(note.title);
  out.key("fileName");
  out.string(note.file_name);
  out.key("createdAt");
  out.number(note.created_at);
  out.key("updatedAt");
  out.number(note.updated_at);
  out.key("size");
  out.number(note.size);
  out.end_object();
}

// Appends the entry's lines in "index.json": the object indented by four
// spaces and its members by six.
void append_index_lines(std::string& out, const NoteMetadata& note) {
  // The opening brace's indent is written by hand; the depth given to the writer serves the lines
  // that follow.
  out += "    ";
  JsonWriter writer(out, JsonWriter::Layout::Indented, JsonWriter::InvalidUtf8::Throw, kEntryDepth);
  write_note(writer, note);
}

}  // namespace

std::string note_compact_json(const NoteMetadata& note) {
  std::string out;
  // Only a starting capacity: escaped characters can make the text longer, and the string then
  // grows.
  out.reserve(96 + note.title.size() + note.file_name.size() + note.id.size());
  JsonWriter writer(out, JsonWriter::Layout::Compact, JsonWriter::InvalidUtf8::Replace);
  write_note(writer, note);
  return out;
}

NotesIndex::NotesIndex(std::vector<NoteMetadata> notes) { assign(std::move(notes)); }

std::vector<NoteMetadata> NotesIndex::to_vector() const {
  std::vector<NoteMetadata> notes;
  notes.reserve(entries_.size());
  for (const auto& entry : entries_) notes.push_back(entry->note);
  return notes;
}

std::optional<size_t> NotesIndex::position_of(std::string_view id) const {
  for (size_t position = 0; position < entries_.size(); ++position) {
    if (entries_[position]->note.id == id) return position;
  }
  return std::nullopt;
}

const NoteMetadata* NotesIndex::find(std::string_view id) const {
  const auto position = position_of(id);
  return position ? &entries_[*position]->note : nullptr;
}

void NotesIndex::append(NoteMetadata note) {
  auto entry = std::make_unique<Entry>();
  entry->note = std::move(note);
  // Numbers are not reused after a removal, so they still rise along the list, with gaps: removing
  // 1 from 0, 1, 2 makes the next one 3.
  entry->order = next_order_++;
  insert_sorted(entry.get());
  entries_.push_back(std::move(entry));
  forget_sorted();
  // Only the last run is outdated: a 65th entry sits at position 64, in run 1, and run 0 stays.
  forget_runs_from(entries_.size() - 1);
}

void NotesIndex::replace(size_t position, NoteMetadata note) {
  Entry& entry = *entries_[position];
  // An equal record keeps every derived text, and pieces already handed out stay valid.
  if (entry.note == note) return;
  // Has to come before the record is overwritten, because the search for the pointer uses the
  // entry's present time.
  erase_sorted(&entry);
  const bool same_title = entry.note.title == note.title;
  // Set aside before the forms are emptied and put back if the title is the same, so a change of
  // time or size does not lower-case it again.
  std::optional<std::string> lowered = std::move(entry.lowered_title);
  entry.note = std::move(note);
  forget_forms(entry);
  if (same_title) entry.lowered_title = std::move(lowered);
  insert_sorted(&entry);
  forget_sorted();
  // Only the entry's own run: the ones after it hold the same lines.
  if (const size_t run = position / kFileRunLength; run < file_runs_.size()) {
    file_runs_[run].clear();
  }
}

NoteMetadata NotesIndex::remove(size_t position) {
  std::unique_ptr<Entry> entry = std::move(entries_[position]);
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(position));
  // The local pointer keeps the entry alive here, as the comparison still reads its time and
  // order.
  erase_sorted(entry.get());
  forget_sorted();
  // Every entry after it moves back one place, across the runs.
  forget_runs_from(position);
  return std::move(entry->note);
}

void NotesIndex::assign(std::vector<NoteMetadata> notes) {
  // From here until rebuild_sorted() the display list points at destroyed entries, so nothing in
  // between may read it.
  entries_.clear();
  entries_.reserve(notes.size());
  next_order_ = 0;
  for (NoteMetadata& note : notes) {
    auto entry = std::make_unique<Entry>();
    entry->note = std::move(note);
    entry->order = next_order_++;
    entries_.push_back(std::move(entry));
  }
  rebuild_sorted();
  forget_sorted();
  file_runs_.clear();
}

std::vector<NoteMetadata> NotesIndex::sorted_notes() const {
  std::vector<NoteMetadata> notes;
  notes.reserve(sorted_.size());
  for (const Entry* entry : sorted_) notes.push_back(entry->note);
  return notes;
}

std::vector<std::string_view> NotesIndex::file_pieces() const {
  std::vector<std::string_view> pieces;
  if (entries_.empty()) {
    pieces.push_back(kFileEmpty);
    return pieces;
  }
  // Rounds up: 64 entries make one run, 65 make two.
  const size_t runs = (entries_.size() + kFileRunLength - 1) / kFileRunLength;
  // Done before any view is taken, since growing the vector can move the strings that the pieces
  // point into.
  file_runs_.resize(runs);
  pieces.reserve(runs * 2 + 1);
  pieces.push_back(kFileOpen);
  for (size_t run = 0; run < runs; ++run) {
    if (file_runs_[run].empty()) {
      // Joined aside, so a text that fails leaves no half-made run behind.
      std::string text;
      text.reserve(kFileRunLength * 192);
      const size_t end = std::min(entries_.size(), (run + 1) * kFileRunLength);
      for (size_t position = run * kFileRunLength; position < end; ++position) {
        if (position > run * kFileRunLength) text += kFileSeparator;
        append_index_lines(text, entries_[position]->note);
      }
      file_runs_[run] = std::move(text);
    }
    if (run > 0) pieces.push_back(kFileSeparator);
    pieces.push_back(file_runs_[run]);
  }
  pieces.push_back(kFileClose);
  return pieces;
}

void NotesIndex::forget_runs_from(size_t position) {
  // Keeps the runs wholly before the position: 130 / 64 is 2, so runs 0 and 1 stay. The minimum
  // stops this from adding runs.
  file_runs_.resize(std::min(file_runs_.size(), position / kFileRunLength));
}

const std::string& NotesIndex::sorted_json() const {
  if (!sorted_json_) sorted_json_ = join_sorted(*sorted_pieces());
  return *sorted_json_;
}

std::shared_ptr<const NotesIndex::SortedPieces> NotesIndex::sorted_pieces() const {
  if (sorted_pieces_) return sorted_pieces_;
  auto pieces = std::make_shared<SortedPieces>();
  pieces->reserve(sorted_.size());
  for (const Entry* entry : sorted_) {
    // Entries untouched since the last call still have their text, so after one change only one is
    // serialised.
    if (!entry->compact_text) {
      entry->compact_text = std::make_shared<const std::string>(note_compact_json(entry->note));
    }
    pieces->push_back(entry->compact_text);
  }
  sorted_pieces_ = std::move(pieces);
  return sorted_pieces_;
}

std::string NotesIndex::join_sorted(const SortedPieces& pieces) {
  // Two brackets and a comma for each piece, one comma more than a filled list needs.
  size_t length = 2 + pieces.size();
  for (const auto& piece : pieces) length += piece->size();
  std::string text;
  text.reserve(length);
  text += '[';
  for (size_t rank = 0; rank < pieces.size(); ++rank) {
    if (rank > 0) text += ',';
    text += *pieces[rank];
  }
  text += ']';
  return text;
}

void NotesIndex::forget_sorted() {
  // Gives up only the index's own share; a list someone has already taken lives on.
  sorted_json_.reset();
  sorted_pieces_.reset();
}

const std::string& NotesIndex::lowered_title(const Entry& entry) const {
  if (!entry.lowered_title) entry.lowered_title = text::to_lower(entry.note.title);
  return *entry.lowered_title;
}

void NotesIndex::insert_sorted(const Entry* entry) {
  sorted_.insert(std::upper_bound(sorted_.begin(), sorted_.end(), entry, shown_before), entry);
}

void NotesIndex::erase_sorted(const Entry* entry) {
  // With unique sort keys, the first entry not shown before this one is the entry itself, if it is
  // in the list.
  auto found = std::lower_bound(sorted_.begin(), sorted_.end(), entry, shown_before);
  if (found != sorted_.end() && *found == entry) sorted_.erase(found);
}

void NotesIndex::rebuild_sorted() {
  sorted_.clear();
  sorted_.reserve(entries_.size());
  for (const auto& entry : entries_) sorted_.push_back(entry.get());
  std::stable_sort(sorted_.begin(), sorted_.end(), shown_before);
}

}  // namespace vyn
