/*
 * Hands successive versions of a change file to a ChangeFileReader and checks which changes each
 * read takes and what it reports. The helpers build lines with the functions that write the real
 * format. One test leads a single reader through growth, damage and replacement, another mends a
 * damaged line, and the last cuts a log at random places and compares the merged plan with that of
 * one whole read.
 */
#include "services/sync_service/change_file_reader.h"

#include <gtest/gtest.h>

#include <random>

#include "services/sync_service/day_plan_merge.h"

namespace vyn {
namespace {

// Has to pass is_device_id, which wants 13 characters from "a" to "z" and "2" to "7"; otherwise
// the headers and lines built with it would be refused.
constexpr const char* kDevice = "laptopaaaaaaa";

std::string header(const std::string& generation = "0000000000000001") {
  return header_line({kChangeFileFormat, kDevice, ChangeFileHeader::File::Changes, generation});
}

// Builds a create with all its fields, line feed included. The result is dereferenced unchecked,
// so the texts passed in must be valid UTF-8.
std::string line(const std::string& task, uint64_t time, const std::string& title) {
  DayChange change;
  change.kind = DayChange::Kind::Create;
  change.stamp = {{time, 0}, kDevice};
  change.id = task;
  change.values =
      Task{task, title, std::nullopt, std::nullopt, 1500, time, std::nullopt, TaskStatus::Pending};
  change.fields = kAllTaskFields;
  return *change_line(change);
}

std::vector<std::string> ids(const ChangeFileReader::Read& read) {
  std::vector<std::string> list;
  for (const DayChange& change : read.changes) list.push_back(change.id);
  return list;
}

// Successive versions of one file, as a synchroniser delivers them: each read
// takes what is new, leaves what is incomplete, and reports each problem once.
TEST(ChangeFileReaderTest, TakesWhatIsNewInEachVersion) {
  const std::string a = line("a", 1, "One");
  const std::string b = line("b", 2, "Two");
  const std::string c = line("c", 3, "Three");
  // Breaks off after "op" but still ends in a line feed, so it counts as a whole line that is
  // damaged and not as an incomplete one.
  const std::string damaged = "{\"device\":\"laptopaaaaaaa\",\"at\":[4,0],\"op\":\n";
  struct Step {
    std::string what;
    std::string bytes;
    std::vector<std::string> taken;
    size_t problems;
  };
  const Step steps[] = {
      {"empty", "", {}, 0},
      {"half a header", header().substr(0, 10), {}, 1},
      {"the header alone", header(), {}, 0},
      {"a line and half of the next", header() + a + b.substr(0, 20), {"a"}, 1},
      {"the same again: nothing new, no new report", header() + a + b.substr(0, 20), {}, 0},
      {"the rest of the line", header() + a + b, {"b"}, 0},
      {"a damaged line among good ones", header() + a + b + damaged + c, {"c"}, 1},
      {"appended to: the damaged line is read again, quietly",
       header() + a + b + damaged + c + line("d", 5, "Four"),
       {"d"},
       0},
      {"written anew (a new generation)", header("0000000000000002") + c, {"c"}, 0},
      {"written anew under the same generation, shorter: read from its start",
       header("0000000000000002") + a,
       {"a"},
       0},
      {"a later format: skipped",
       R"({"format":2,"device":"laptopaaaaaaa"})"
       "\n" +
           a,
       {},
       1},
      {"back to this format: read from its start",
       header("0000000000000003") + a + b,
       {"a", "b"},
       0},
      {"not a change file", "hello\n" + a, {}, 1},
  };
  // One reader goes through all the steps, so what a step expects depends on the steps before it
  // and their order matters.
  ChangeFileReader reader;
  for (const Step& step : steps) {
    const ChangeFileReader::Read read = reader.take(step.bytes, "laptopaaaaaaa/changes.jsonl");
    EXPECT_EQ(ids(read), step.taken) << step.what;
    EXPECT_EQ(read.problems.size(), step.problems) << step.what;
    for (const std::string& problem : read.problems) {
      EXPECT_TRUE(problem.starts_with("laptopaaaaaaa/changes.jsonl")) << problem;
    }
  }
}

TEST(ChangeFileReaderTest, ADamagedLineThatIsMendedIsTaken) {
  const std::string a = line("a", 1, "One");
  const std::string b = line("b", 2, "Two");
  std::string broken = b;
  // Position 5 is the "i" of "device", the first key. The line is still JSON, but its key now
  // reads "dev#ce", so it is refused for having no device id.
  broken[5] = '#';
  ChangeFileReader reader;
  auto first = reader.take(header() + a + broken, "f");
  EXPECT_EQ(ids(first), std::vector<std::string>{"a"});
  EXPECT_EQ(first.problems.size(), 1u);
  EXPECT_NE(first.problems[0].find("line 3"), std::string::npos) << first.problems[0];
  EXPECT_TRUE(reader.has_unread_part());
  auto mended = reader.take(header() + a + b, "f");
  // The broken line was the last one looked at, so its mended bytes no longer match what the
  // reader remembers, and the file is read from its start. That gives "a" a second time, which is
  // why only the last id is compared.
  EXPECT_EQ(ids(mended).back(), "b");
  EXPECT_TRUE(mended.problems.empty());
  EXPECT_FALSE(reader.has_unread_part());
}

// A log delivered in pieces cut anywhere, as often as it comes, gives the
// plan that reading it whole gives.
TEST(ChangeFileReaderTest, PiecesCutAnywhereGiveTheWholePlan) {
  std::string whole = header();
  // The 40 lines share seven task ids, so the plan depends on how later changes to a task meet
  // earlier ones.
  for (int k = 0; k < 40; ++k)
    whole += line("t" + std::to_string(k % 7), 10 + k, "v" + std::to_string(k));
  DayPlanMerge expected;
  {
    ChangeFileReader reader;
    for (const DayChange& change : reader.take(whole, "f").changes) expected.apply(change);
  }
  // The fixed seed lets a failing round be repeated.
  std::mt19937 random(42);
  for (int round = 0; round < 20; ++round) {
    ChangeFileReader reader;
    DayPlanMerge plan;
    size_t cut = 0;
    while (cut < whole.size()) {
      // Each step adds at least one byte, so the loop ends, and the cuts can fall inside the
      // header as well as inside a line.
      cut = std::min(whole.size(), cut + std::uniform_int_distribution<size_t>(1, 300)(random));
      // Passes everything from the first byte up to the cut, since take expects the whole file as
      // it stands and not just the new piece.
      for (const DayChange& change : reader.take(whole.substr(0, cut), "f").changes) {
        plan.apply(change);
      }
    }
    EXPECT_EQ(plan.tasks(), expected.tasks()) << "round " << round;
  }
}

}  // namespace
}  // namespace vyn
