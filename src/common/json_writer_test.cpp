/*
 * Holds JsonWriter to the JSON library's own output: the same input goes through both, and the
 * resulting bytes must be equal. Strings are compared through the helpers written() and dumped(),
 * with chosen edge cases and then random bytes; numbers and nested layouts are compared with dumps
 * of an equal value or tree.
 */
#include "common/json_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "common/json.h"

namespace vyn {
namespace {

std::string written(std::string_view text,
                    JsonWriter::InvalidUtf8 invalid = JsonWriter::InvalidUtf8::Replace) {
  std::string out;
  JsonWriter(out, JsonWriter::Layout::Compact, invalid).string(text);
  return out;
}

std::string dumped(std::string_view text) {
  // An indent of -1 selects the compact form, and the replace handler matches the default of
  // written(), so ill-formed input can be compared as well.
  return Json(std::string(text)).dump(-1, ' ', false, Json::error_handler_t::replace);
}

TEST(JsonWriterTest, StringsAreWrittenAsTheDumpWritesThem) {
  // The case with control bytes gives its length, 4, because a view made from the bare literal
  // would end at the leading NUL. Its last byte, 0x7f, is one that JSON does not require to be
  // escaped.
  const std::string_view cases[] = {
      "",
      "plain",
      "quote \" and backslash \\ and slash /",
      std::string_view("\x00\x01\x1f\x7f", 4),
      "\b\t\n\f\r",
      "caf\u00e9 \U0001F4DD \u2028",
      "\xff broken \xc3",    // ill-formed: U+FFFD where the dump puts it
      "\xe2\x82 cut short",  // a sequence cut short
      "\xed\xa0\x80",        // a surrogate
      "\xc0\xaf",            // an overlong form
      "\xf4\x90\x80\x80",    // past U+10FFFF
  };
  for (std::string_view text : cases) EXPECT_EQ(written(text), dumped(text)) << text;
}

TEST(JsonWriterTest, RandomBytesMatchTheDump) {
  // The fixed seed makes each run test the same texts, so a failure can be repeated.
  std::mt19937 random(7);
  // A NUL among them; whole characters, lone bytes and parts of sequences.
  static constexpr char kAlphabet[] =
      "ab\"\\/\n\t\x01\x7f\0\xc3\xa9\xe2\x80\x94\xf0\x9f\x93\x9d\xff\x80\xed\xf4\xc0";
  // The size minus one drops the literal's terminator but keeps the NUL inside it, where a length
  // found by searching for NUL would stop.
  const std::string alphabet(kAlphabet, sizeof kAlphabet - 1);
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    // Lengths run from 0 to 23, so empty texts and sequences cut off at the end both occur.
    const size_t length = random() % 24;
    for (size_t k = 0; k < length; ++k) text += alphabet[random() % alphabet.size()];
    ASSERT_EQ(written(text), dumped(text)) << ::testing::PrintToString(text);
  }
}

TEST(JsonWriterTest, StrictModeThrowsTheDumpsError) {
  EXPECT_THROW(written("ok \xff", JsonWriter::InvalidUtf8::Throw), Json::type_error);
  // Under Throw, well-formed text is still written normally.
  EXPECT_EQ(written("fine", JsonWriter::InvalidUtf8::Throw), "\"fine\"");
}

TEST(JsonWriterTest, NumbersArePlainDecimals) {
  // The largest value, 18446744073709551615, has 20 digits and so fits the writer's buffer of 24
  // characters.
  for (uint64_t value : {uint64_t{0}, uint64_t{7}, uint64_t{1'765'000'000'000}, UINT64_MAX}) {
    std::string out;
    JsonWriter(out, JsonWriter::Layout::Compact, JsonWriter::InvalidUtf8::Throw).number(value);
    EXPECT_EQ(out, Json(value).dump());
  }
}

// Nested records, empty containers and nulls, in both layouts.
TEST(JsonWriterTest, LayoutsAreTheDumpsOfTheSameTree) {
  // The calls do not depend on the layout, so one function serves both rounds of the loop below.
  const auto write = [](JsonWriter& out) {
    out.begin_object();
    out.key("list");
    out.begin_array();
    for (int index = 0; index < 2; ++index) {
      out.element();
      out.begin_object();
      out.key("id");
      out.number(index);
      out.key("name");
      // The second record has no name, which covers the null form.
      out.optional_string(index == 0 ? std::optional<std::string>("a") : std::nullopt);
      out.key("empty");
      out.begin_array();
      out.end_array();
      out.end_object();
    }
    out.end_array();
    // A member that follows a closed array needs a comma, so this checks the state that close()
    // leaves behind.
    out.key("none");
    out.begin_object();
    out.end_object();
    out.key("flag");
    out.boolean(true);
    out.end_object();
  };
  // The ordered tree keeps its keys as parsed, in the order the writer emits them; with sorted
  // keys the texts would differ.
  const Json tree =
      Json::parse(R"({"list":[{"id":0,"name":"a","empty":[]},{"id":1,"name":null,"empty":[]}],)"
                  R"("none":{},"flag":true})");
  for (const auto layout : {JsonWriter::Layout::Compact, JsonWriter::Layout::Indented}) {
    std::string text;
    JsonWriter out(text, layout, JsonWriter::InvalidUtf8::Throw);
    write(out);
    EXPECT_EQ(text, layout == JsonWriter::Layout::Compact ? tree.dump() : tree.dump(2));
  }
}

}  // namespace
}  // namespace vyn
