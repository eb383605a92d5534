/*
 * Checks the merge of two note lists by applying the computed changes to our list and comparing
 * the outcome, order included, with the expected one. The first table runs without outside facts,
 * the second adds missing files and remembered deletions. A further test merges the same pair from
 * both sides and then merges the results again, to show that two computers reach the same entries
 * and stop changing. The last covers the order-free comparison which that test depends on.
 */
#include "services/note_service/note_index_merge.h"

#include <gtest/gtest.h>

namespace vyn {
namespace {

// The file name comes from the id, so two entries with different ids share a file only when a row
// builds one by hand. The creation time is fixed at 100 and so does not decide a tie between
// entries made here.
NoteMetadata entry(std::string id, std::string title, uint64_t updated, uint64_t size = 1) {
  return NoteMetadata{id, std::move(title), id + ".md", 100, updated, size};
}

// With the default facts each file exists and nothing was deleted here, so no entry of ours can be
// removed. That is why "deleted there" keeps the entry in this table, while the next test lets it
// go.
TEST(NoteIndexMergeTest, LaterWinsOneSidedEntriesAreKept) {
  const struct {
    const char* what;
    std::vector<NoteMetadata> ours;
    std::vector<NoteMetadata> theirs;
    std::vector<NoteMetadata> merged;
  } cases[] = {
      {"both empty", {}, {}, {}},
      {"the same on both sides", {entry("a", "A", 5)}, {entry("a", "A", 5)}, {entry("a", "A", 5)}},
      {"theirs is later",
       {entry("a", "A", 5), entry("b", "B", 5)},
       {entry("a", "A edited", 9)},
       {entry("a", "A edited", 9), entry("b", "B", 5)}},
      {"ours is later",
       {entry("a", "mine", 9)},
       {entry("a", "theirs", 5)},
       {entry("a", "mine", 9)}},
      {"only theirs: appended in their order",
       {entry("a", "A", 5)},
       {entry("c", "C", 1), entry("a", "A", 5), entry("b", "B", 2)},
       {entry("a", "A", 5), entry("c", "C", 1), entry("b", "B", 2)}},
      {"deleted here, edited there: it comes back",
       {entry("b", "B", 5)},
       {entry("a", "A edited", 9), entry("b", "B", 5)},
       {entry("b", "B", 5), entry("a", "A edited", 9)}},
      {"deleted there: kept here",
       {entry("a", "A", 5), entry("b", "B", 5)},
       {entry("b", "B", 5)},
       {entry("a", "A", 5), entry("b", "B", 5)}},
      {"equal times: the fixed rule picks the larger size",
       {entry("a", "small", 5, 1)},
       {entry("a", "large", 5, 2)},
       {entry("a", "large", 5, 2)}},
      {"a repeated id of ours stays as it is",
       {entry("a", "first", 5), entry("a", "second", 5)},
       {entry("a", "newer", 6)},
       {entry("a", "newer", 6), entry("a", "second", 5)}},
  };
  for (const auto& test : cases) {
    const IndexMerge merge = merge_indexes(test.ours, test.theirs);
    EXPECT_EQ(merged_list(test.ours, merge), test.merged) << test.what;
    // The merge must report a change exactly when applying it alters our list; a replacement by an
    // equal entry would fail here.
    EXPECT_EQ(merge.changes_ours(), !(merged_list(test.ours, merge) == test.ours)) << test.what;
  }
}

TEST(NoteIndexMergeTest, APlainDeleteTravelsAnEditAfterItWins) {
  // The note "gone" has no file here, and the note "deleted here" was deleted at time 10. Their
  // entry updated at 9 is not later than that and stays deleted; the one updated at 11 comes back.
  // The file check matters only for entries the other side lacks, so "gone" survives when both
  // lists hold it.
  const MergeFacts facts{[](const NoteMetadata& note) { return note.id != "gone"; },
                         [](std::string_view id) -> std::optional<uint64_t> {
                           if (id == "deleted here") return 10;
                           return std::nullopt;
                         }};
  // In the rows with one file under two ids, "listed" names "adopted.md", the file of our entry
  // "adopted". At time 6 it replaces ours from time 5 but loses to ours from time 7, and then it
  // is dropped instead of appended.
  const struct {
    const char* what;
    std::vector<NoteMetadata> ours;
    std::vector<NoteMetadata> theirs;
    std::vector<NoteMetadata> merged;
  } cases[] = {
      {"only ours, its file gone here: deleted there",
       {entry("a", "A", 5), entry("gone", "G", 5)},
       {entry("a", "A", 5)},
       {entry("a", "A", 5)}},
      {"only ours, its file still here: kept",
       {entry("a", "A", 5), entry("b", "B", 5)},
       {entry("a", "A", 5)},
       {entry("a", "A", 5), entry("b", "B", 5)}},
      {"both have it, its file gone here: the entry stays",
       {entry("gone", "G", 5)},
       {entry("gone", "G", 5)},
       {entry("gone", "G", 5)}},
      {"only theirs, deleted here after their last change: stays deleted",
       {entry("a", "A", 5)},
       {entry("a", "A", 5), entry("deleted here", "D", 9)},
       {entry("a", "A", 5)}},
      {"one file under two ids, theirs later: one note, theirs",
       {entry("adopted", "A", 5)},
       {NoteMetadata{"listed", "L", "adopted.md", 100, 6, 1}},
       {NoteMetadata{"listed", "L", "adopted.md", 100, 6, 1}}},
      {"one file under two ids, ours later: one note, ours",
       {entry("adopted", "A", 7)},
       {NoteMetadata{"listed", "L", "adopted.md", 100, 6, 1}},
       {entry("adopted", "A", 7)}},
      {"only theirs, edited there after the delete here: comes back",
       {entry("a", "A", 5)},
       {entry("a", "A", 5), entry("deleted here", "D", 11)},
       {entry("a", "A", 5), entry("deleted here", "D", 11)}},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(merged_list(test.ours, merge_indexes(test.ours, test.theirs, facts)), test.merged)
        << test.what;
  }
}

// For "a" the later time wins, 5 against 4. For "b" time and size are equal, so the title decides
// and "B two" beats "B" on both sides. "c" and "d" are each known to one side only and are kept.
TEST(NoteIndexMergeTest, TwoComputersMergingEachOthersListsAgree) {
  const std::vector<NoteMetadata> one = {entry("a", "A one", 5), entry("b", "B", 5, 1),
                                         entry("c", "C", 3)};
  const std::vector<NoteMetadata> two = {entry("d", "D", 1), entry("b", "B two", 5, 1),
                                         entry("a", "A", 4)};
  const auto at_one = merged_list(one, merge_indexes(one, two));
  const auto at_two = merged_list(two, merge_indexes(two, one));
  // The orders differ, since each side keeps its own entries first: a, b, c, d at one and d, b, a,
  // c at the other. A plain comparison of the lists would fail.
  EXPECT_TRUE(same_entries(at_one, at_two));
  // Merging again changes nothing on either side: the synchronisers settle.
  EXPECT_FALSE(merge_indexes(at_one, at_two).changes_ours());
  EXPECT_FALSE(merge_indexes(at_two, at_one).changes_ours());
}

TEST(NoteIndexMergeTest, SameEntriesIgnoresOrderOnly) {
  EXPECT_TRUE(same_entries({}, {}));
  EXPECT_TRUE(same_entries(std::vector{entry("a", "A", 1), entry("b", "B", 2)},
                           std::vector{entry("b", "B", 2), entry("a", "A", 1)}));
  EXPECT_FALSE(same_entries(std::vector{entry("a", "A", 1)}, std::vector{entry("a", "A", 2)}));
  // Repeated entries count: one copy of "a" is not the same list as two.
  EXPECT_FALSE(same_entries(std::vector{entry("a", "A", 1)},
                            std::vector{entry("a", "A", 1), entry("a", "A", 1)}));
}

}  // namespace
}  // namespace vyn
