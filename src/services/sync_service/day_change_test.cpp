/*
 * Checks that changes and headers survive the trip to a line of text and back, that malformed
 * lines are refused, and that new ids have the right shape. The writers end a line in a line feed
 * while the parsers take it without one, so the round trips cut off the last character before
 * reading. Equality covers every member of a change, so the samples may hold only what a parsed
 * line can give back.
 */
#include "services/sync_service/day_change.h"

#include <gtest/gtest.h>

namespace vyn {
namespace {

constexpr const char* kDevice = "abcdefgh23456";

// Sets three of the seven fields and leaves the others at their defaults, since an unset field is
// not written and reads back as a default. The title has quotes, which JSON must escape, and a
// dash of three UTF-8 bytes, which stays as it is in the line.
DayChange sample_set() {
  DayChange change;
  change.kind = DayChange::Kind::Set;
  change.stamp = {{1'765'000'000'123, 2}, kDevice};
  change.id = "task-1";
  change.values.id = "task-1";
  change.values.title = "Call \"Ann\" \xE2\x80\x94 today";
  change.values.completed_at = 1'765'000'000'000;
  change.values.status = TaskStatus::Completed;
  change.fields[static_cast<size_t>(TaskField::Title)] = true;
  change.fields[static_cast<size_t>(TaskField::CompletedAt)] = true;
  change.fields[static_cast<size_t>(TaskField::Status)] = true;
  return change;
}

TEST(DayChangeTest, LinesReadBackAsTheirChanges) {
  DayChange create;
  create.kind = DayChange::Kind::Create;
  create.stamp = {{5, 0}, kDevice};
  create.id = "task-2";
  create.values =
      Task{"task-2", "Write", "09:30", std::nullopt, 600, 4, std::nullopt, TaskStatus::Pending};
  create.fields = kAllTaskFields;
  DayChange deletion;
  deletion.kind = DayChange::Kind::Delete;
  deletion.stamp = {{6, 1}, kDevice};
  deletion.id = "task-2";
  deletion.values.id = "task-2";
  DayChange revive = sample_set();
  // With no fields the line carries no values, so all but the id is cleared; a leftover title
  // would make the comparison with the parsed change fail.
  revive.fields.reset();
  revive.values = Task{};
  revive.values.id = revive.id;
  DayChange session;
  session.kind = DayChange::Kind::Session;
  session.stamp = {{7, 0}, kDevice};
  session.id = "abcdefgh23456-100";
  session.session = FocusSession{"task-2", "Write", 100, 1'600, 1, FocusOutcome::Stopped};

  for (const DayChange& change : {sample_set(), create, deletion, revive, session}) {
    auto line = change_line(change);
    ASSERT_TRUE(line.has_value()) << line.error();
    ASSERT_TRUE(line->ends_with('\n'));
    EXPECT_EQ(line->find('\n'), line->size() - 1) << "one line: " << *line;
    auto read = parse_change_line(std::string_view(*line).substr(0, line->size() - 1));
    ASSERT_TRUE(read.has_value()) << read.error() << " in " << *line;
    EXPECT_EQ(*read, change) << *line;
  }
  // The round trip would still pass if writer and parser changed together, so the exact text is
  // pinned too: the order of the keys, and only the three set fields. The line feed is in an
  // ordinary literal because a raw one would keep the backslash.
  EXPECT_EQ(*change_line(sample_set()),
            R"({"device":"abcdefgh23456","at":[1765000000123,2],"op":"set","task":"task-1",)"
            R"("fields":{"title":"Call \"Ann\" — today","completedAt":1765000000000,)"
            R"("status":"completed"}})"
            "\n");
}

TEST(DayChangeTest, LinesThatAreNotChangesAreRefused) {
  // Lines starting "{" + a good device and stamp, then `rest`; or `whole`.
  struct Case {
    std::string rest;
    bool readable;
    bool whole = false;
  };
  const Case cases[] = {
      {R"(,"op":"delete","task":"t"})", true},
      {R"(,"op":"delete","task":"t","later":{"key":[1]}})", true},  // keys of later versions
      {R"(,"op":"set","task":"t","fields":{"notes":"x"}})", true},  // fields of later versions
      {R"(,"op":"set","task":"t","fields":{}})", true},
      {R"(,"op":"move","task":"t"})", false},
      {R"(,"op":"delete"})", false},
      {R"(,"op":"delete","task":""})", false},
      {R"(,"op":"set","task":"t"})", false},
      {R"(,"op":"set","task":"t","fields":{"duration":-1}})", false},
      {R"(,"op":"set","task":"t","fields":{"duration":1.5}})", false},
      {R"(,"op":"set","task":"t","fields":{"status":"done"}})", false},
      {R"(,"op":"set","task":"t","fields":{"title":null}})", false},
      {R"(,"op":"session","id":"s","session":{"startTime":1}})", false},
      {R"({"device":"ABC","at":[1,0],"op":"delete","task":"t"})", false, true},
      {R"({"device":"abcdefgh23456","at":[1],"op":"delete","task":"t"})", false, true},
      {R"({"device":"abcdefgh23456","at":[1,-1],"op":"delete","task":"t"})", false, true},
      {R"(,"op":"delete","task":"t","task":"u"})", false},  // a key twice
      {R"(,"op":"delete","task":"t"} {})", false},
      {R"({"device":"abcdefgh23456","at":[1,0],"op":"del)", false, true},  // torn
      {"[1,2]", false, true},
      {"", false, true},
  };
  for (const Case& c : cases) {
    std::string line;
    // The shared start leaves the object open, so each `rest` begins with a comma and has to close
    // the brace itself.
    if (!c.whole) line = R"({"device":"abcdefgh23456","at":[1,0])";
    line += c.rest;
    EXPECT_EQ(parse_change_line(line).has_value(), c.readable) << line;
  }
}

TEST(DayChangeTest, HeadersNameFormatDeviceAndGeneration) {
  const ChangeFileHeader header{1, kDevice, ChangeFileHeader::File::Snapshot, "0123456789abcdef"};
  const std::string line = header_line(header);
  EXPECT_EQ(
      line,
      R"({"format":1,"device":"abcdefgh23456","file":"snapshot","generation":"0123456789abcdef"})"
      "\n");
  EXPECT_EQ(parse_header_line(std::string_view(line).substr(0, line.size() - 1)), header);
  // A later format is answered as such, whatever else it holds.
  auto later = parse_header_line(R"({"format":2,"anything":"else"})");
  ASSERT_TRUE(later.has_value());
  EXPECT_EQ(later->format, 2u);
  // At the known format the other keys are checked, unlike in the later header above. A change
  // line has no format and so is no header either.
  EXPECT_FALSE(parse_header_line(R"({"format":1,"device":"x","file":"changes","generation":"g"})"));
  EXPECT_FALSE(
      parse_header_line(R"({"device":"abcdefgh23456","at":[1,0],"op":"delete","task":"t"})"));
}

TEST(DayChangeTest, DeviceIdsAreThirteenBase32Characters) {
  const std::string id = new_device_id();
  EXPECT_TRUE(is_device_id(id)) << id;
  EXPECT_NE(new_device_id(), id);
  // The right length is not enough: the last text has 13 characters, but 0, 1 and 8 are outside
  // base32's a-z and 2-7.
  for (const char* text : {"", "abc", "ABCDEFGH23456", "abcdefgh2345", "abcdefgh234561",
                           "abcdefgh2345.", ".stfolder", "abcdefgh23018"}) {
    EXPECT_FALSE(is_device_id(text)) << text;
  }
  EXPECT_EQ(new_generation().size(), 16u);
}

}  // namespace
}  // namespace vyn
