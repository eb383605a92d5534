/*
 * Gives each indexed file a slot, narrows a query to candidate slots by their signatures, searches
 * those texts and gathers the matches in the index's order. A slot is at once a position in
 * files_, a bit in a signature block and a number remembered by index entries, so slots are never
 * removed or reordered. Each change of a text goes through set_text(), which renews the sigma
 * offsets and the signature with it.
 */
#include "services/note_service/note_search_cache.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>

#include "text/unicode_text.h"

namespace vyn {
namespace {

constexpr size_t kFilesPerBlock = 64;

// The bit of a three-byte sequence: a multiplicative hash of its 24 bits,
// top 12 bits kept.
uint32_t sequence_bit(unsigned char a, unsigned char b, unsigned char c) {
  const uint32_t value = uint32_t{a} | uint32_t{b} << 8 | uint32_t{c} << 16;
  // countr_zero(4096) is 12, so the shift is 20 and the result, 0 to 4095, indexes a block. Two
  // sequences may share a bit; that only costs a needless text search.
  return (value * 0x9E3779B1u) >> (32 - std::countr_zero(NoteSearchCache::kSignatureBits));
}

// Atomic, so caches built on different threads still get different generations.
std::atomic<uint64_t> next_generation{1};

// File times come from the system's wall clock (whatever the app's clock
// says), and coarse file system clocks tick once a second or two.
constexpr int64_t kRacyWindowNs = 2'000'000'000;

bool changed_lately(const std::optional<FileStamp>& stamp) {
  if (!stamp) return false;
  const int64_t now_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
  // A time ahead of the clock also counts as recent. With the clock at 10 s, a file changed at 8.5
  // s is recent and one changed at 8 s is not.
  return stamp->modified_ns > now_ns - kRacyWindowNs;
}

}  // namespace

NoteSearchCache::NoteSearchCache() : generation_(next_generation++) {}

uint32_t NoteSearchCache::slot_for(const NotesIndex::Entry& entry, const NoteFiles& files) {
  // The name is hashed only the first time this cache meets an entry; later searches take the slot
  // from the entry itself.
  if (entry.search_generation == generation_) return entry.search_slot;
  auto found = slot_by_name_.find(entry.note.file_name);
  const uint32_t slot =
      found != slot_by_name_.end() ? found->second : add_file(entry.note.file_name, files);
  entry.search_slot = slot;
  entry.search_generation = generation_;
  return slot;
}

uint32_t NoteSearchCache::add_file(std::string_view file_name, const NoteFiles& files) {
  const auto slot = static_cast<uint32_t>(files_.size());
  files_.push_back(CachedFile{std::string(file_name)});
  slot_by_name_.emplace(std::string(file_name), slot);
  // Slots are handed out in sequence, so at most one block is missing: slot 64 is the first to
  // need a second one. It must exist before load(), which signs the text into it.
  if (slot / kFilesPerBlock >= blocks_.size()) {
    blocks_.push_back(std::make_unique<Block>());
    blocks_.back()->fill(0);
  }
  load(slot, files);
  return slot;
}

void NoteSearchCache::load(uint32_t slot, const NoteFiles& files) {
  CachedFile& file = files_[slot];
  NoteFileRead read = files.read_note_file(file.name);
  // As the stamp is older than the bytes, a write during the read leaves a stamp that differs from
  // the file's, and the next check reads it again.
  set_stamp(file, read.stamp);
  file.readable = read.bytes.has_value();
  set_text(slot, read.bytes ? std::move(*read.bytes) : std::string());
}

void NoteSearchCache::set_stamp(CachedFile& file, const std::optional<FileStamp>& stamp) {
  file.stamp = stamp;
  file.racy = changed_lately(stamp);
}

void NoteSearchCache::set_text(uint32_t slot, std::string bytes) {
  CachedFile& file = files_[slot];
  file.bytes = std::move(bytes);
  file.bytes.shrink_to_fit();
  file.valid_utf8 = text::is_valid_utf8(file.bytes);
  file.final_sigmas =
      file.valid_utf8 ? text::final_sigma_offsets(file.bytes) : std::vector<size_t>();
  file.final_sigmas.shrink_to_fit();
  // Comes last because signing reads the bytes, the validity and the sigma offsets set above.
  sign(slot);
}

void NoteSearchCache::sign(uint32_t slot) {
  Block& block = *blocks_[slot / kFilesPerBlock];
  const uint64_t bit = uint64_t{1} << (slot % kFilesPerBlock);
  // Clears this file's bit in all 4,096 words and leaves the block's other 63 files alone. It must
  // precede the return below: candidates() does not test validity for longer queries, so bits left
  // from an earlier text would let a text that is not UTF-8 be searched.
  for (uint64_t& word : block) word &= ~bit;
  const CachedFile& file = files_[slot];
  // A text that is not UTF-8 never matches (it reads as empty text), so it
  // needs no signature.
  if (!file.valid_utf8 || file.bytes.size() < 3) return;
  // The text the search looks for the query in, lower-cased exactly as the
  // search does it, so a signature never lacks a sequence a search finds.
  std::string lowered;
  text::append_lower_with_sigmas(lowered, file.bytes, file.final_sigmas);
  const auto* bytes = reinterpret_cast<const unsigned char*>(lowered.data());
  // Written as a sum because lower-casing can shorten a text, and subtracting 3 from a smaller
  // unsigned size would wrap.
  for (size_t index = 0; index + 3 <= lowered.size(); ++index) {
    block[sequence_bit(bytes[index], bytes[index + 1], bytes[index + 2])] |= bit;
  }
}

std::vector<uint32_t> NoteSearchCache::candidates(std::string_view lowered_query) const {
  std::vector<uint32_t> found;
  if (lowered_query.size() < 3) {
    // Too short for a sequence: every text that can match is searched.
    for (uint32_t slot = 0; slot < files_.size(); ++slot) {
      if (files_[slot].valid_utf8 && !files_[slot].bytes.empty()) found.push_back(slot);
    }
    return found;
  }
  std::vector<uint32_t> bits;
  const auto* query = reinterpret_cast<const unsigned char*>(lowered_query.data());
  for (size_t index = 0; index + 3 <= lowered_query.size(); ++index) {
    bits.push_back(sequence_bit(query[index], query[index + 1], query[index + 2]));
  }
  std::sort(bits.begin(), bits.end());
  // A repeated sequence needs one look: "aaaa" gives "aaa" twice but a single bit.
  bits.erase(std::unique(bits.begin(), bits.end()), bits.end());
  for (size_t block_number = 0; block_number < blocks_.size(); ++block_number) {
    const Block& block = *blocks_[block_number];
    uint64_t mask = ~uint64_t{0};
    for (uint32_t bit : bits) {
      // Each word holds one bit per file, so the AND keeps the files that have all sequences so
      // far. For "plan" those are the files with the bits of both "pla" and "lan".
      mask &= block[bit];
      if (mask == 0) break;
    }
    while (mask != 0) {
      const auto slot =
          static_cast<uint32_t>(block_number * kFilesPerBlock + std::countr_zero(mask));
      // Drops the lowest set bit, the one just turned into a slot: in block 2, a mask of binary
      // 1010 yields slot 129, then 131.
      mask &= mask - 1;
      if (slot < files_.size()) found.push_back(slot);
    }
  }
  return found;
}

std::vector<NoteSearchCache::Match> NoteSearchCache::search(const NotesIndex& index,
                                                            std::string_view lowered_query,
                                                            const NoteFiles& files) {
  if (files_.empty()) reserve(index.size());
  for (const NotesIndex::Entry* entry : index.sorted()) slot_for(*entry, files);
  // Sized only after the loop above, which may have added files.
  std::vector<std::optional<text::TextSpan>> spans(files_.size());
  for (uint32_t slot : candidates(lowered_query)) {
    const CachedFile& file = files_[slot];
    spans[slot] =
        text::find_in_lower_case_by_character(file.bytes, lowered_query, file.final_sigmas);
  }
  std::vector<Match> matches;
  for (const NotesIndex::Entry* entry : index.sorted()) {
    // The slot is usable without a generation check because the first loop set it for every entry.
    // Cached files that no entry names any more may be searched, but cannot be reported, since
    // results are gathered by entry.
    const std::optional<text::TextSpan>& span = spans[entry->search_slot];
    const bool in_title = index.lowered_title(*entry).find(lowered_query) != std::string::npos;
    if (in_title || span) matches.push_back({entry, span});
  }
  return matches;
}

void NoteSearchCache::reserve(size_t files) {
  files_.reserve(files);
  slot_by_name_.reserve(files);
  blocks_.reserve((files + kFilesPerBlock - 1) / kFilesPerBlock);
}

std::string_view NoteSearchCache::text_of(const NotesIndex::Entry& entry) const {
  // An entry this cache has not met holds no slot of its own here, so it reads as empty. Otherwise
  // the view points into files_ and lasts only until a file is added or its text replaced.
  if (entry.search_generation != generation_) return {};
  return files_[entry.search_slot].bytes;
}

size_t NoteSearchCache::check_stamps(const NoteFiles& files) {
  size_t reloaded = 0;
  for (uint32_t slot = 0; slot < files_.size(); ++slot) {
    CachedFile& file = files_[slot];
    // Each load() works out the racy flag anew, so a recently changed file is read at every check
    // until one read happens two seconds or more after the change; from then on its stamp decides.
    if (file.readable && !file.racy && files.stamp_note_file(file.name) == file.stamp) continue;
    load(slot, files);
    ++reloaded;
  }
  return reloaded;
}

void NoteSearchCache::reload(std::string_view file_name, const NoteFiles& files) {
  auto found = slot_by_name_.find(std::string(file_name));
  if (found != slot_by_name_.end()) load(found->second, files);
}

void NoteSearchCache::update(std::string_view file_name, std::string_view bytes,
                             const std::optional<FileStamp>& stamp) {
  auto found = slot_by_name_.find(std::string(file_name));
  if (found == slot_by_name_.end()) {
    // Not cached yet: read when a search first needs it.
    return;
  }
  CachedFile& file = files_[found->second];
  set_stamp(file, stamp);
  // The bytes are known even if the last read failed; left false, the flag would force a read at
  // every check.
  file.readable = true;
  set_text(found->second, std::string(bytes));
}

void NoteSearchCache::forget(std::string_view file_name) {
  auto found = slot_by_name_.find(std::string(file_name));
  if (found == slot_by_name_.end()) return;
  CachedFile& file = files_[found->second];
  set_stamp(file, std::nullopt);
  // With no stamp and readable set, check_stamps() skips the file while it stays absent and loads
  // it once a file of that name has a stamp again.
  file.readable = true;
  set_text(found->second, std::string());
}

size_t NoteSearchCache::memory_bytes() const {
  // A map node: the key, the slot, the link and the cached hash.
  constexpr size_t kNodeOverhead = sizeof(std::string) + 2 * sizeof(void*) + sizeof(size_t);
  size_t total = sizeof(*this) + blocks_.size() * sizeof(Block) +
                 blocks_.capacity() * sizeof(void*) + files_.capacity() * sizeof(CachedFile) +
                 slot_by_name_.bucket_count() * sizeof(void*);
  for (const CachedFile& file : files_) {
    const auto heap = [](const std::string& text) {
      // Strings of up to 15 bytes are taken to live inside the string object; longer ones add
      // their capacity and a terminator. Names count twice, in files_ and as map keys.
      return text.capacity() > 15 ? text.capacity() + 1 : 0;
    };
    total += heap(file.bytes) + file.final_sigmas.capacity() * sizeof(size_t) +
             2 * heap(file.name) + kNodeOverhead;
  }
  return total;
}

}  // namespace vyn
