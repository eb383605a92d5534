/*
 * Checks the JSON form of a clipboard item: its exact text, the round trip, and the refusal of
 * damaged input. Each test starts from sample() and alters a copy of its JSON.
 */
#include "models/clipboard/clipboard_item.h"

#include <gtest/gtest.h>

namespace vyn {
namespace {

ClipboardItem sample() {
  // The count 9 is 4 + 1 + 4 for "line", the line feed and "next"; the negative time shows that
  // times before the epoch are kept.
  return {"0b5c3f3e-6a4d-4c4e-9f0e-2d6f1e7a8b9c", "line\nnext", "Text", -5, 9, "line"};
}

TEST(ClipboardItemTest, JsonKeysInOrder) {
  EXPECT_EQ(to_json(sample()).dump(),
            R"({"id":"0b5c3f3e-6a4d-4c4e-9f0e-2d6f1e7a8b9c","content":"line\nnext",)"
            R"("category":"Text","createdAt":-5,"charCount":9,"preview":"line"})");
}

TEST(ClipboardItemTest, ReadsBackWhatItWritesAndIgnoresUnknownKeys) {
  Json json = to_json(sample());
  EXPECT_EQ(clipboard_item_from_json(json), sample());
  json["pinned"] = true;
  EXPECT_EQ(clipboard_item_from_json(json), sample());
  // An unsigned literal takes the other branch of signed_member than the -5 above.
  json["createdAt"] = 1'765'000'000'000u;
  EXPECT_EQ(clipboard_item_from_json(json)->created_at, 1'765'000'000'000);
}

TEST(ClipboardItemTest, RejectsMissingKeysAndWrongTypes) {
  const std::pair<const char*, Json> faults[] = {
      {"id", Json()},     {"content", 3},     {"category", Json()},
      {"createdAt", 1.5}, {"createdAt", "1"}, {"createdAt", 9'223'372'036'854'775'808u},
      {"charCount", -1},  {"charCount", 2.0}, {"preview", false},
  };
  // Each key is tried twice on a fresh copy, first with the wrong value and then removed.
  for (const auto& [key, value] : faults) {
    Json json = to_json(sample());
    json[key] = value;
    EXPECT_EQ(clipboard_item_from_json(json), std::nullopt) << key << " = " << value.dump();
    json.erase(key);
    EXPECT_EQ(clipboard_item_from_json(json), std::nullopt) << "without " << key;
  }
  EXPECT_EQ(clipboard_item_from_json(Json::array()), std::nullopt);
}

}  // namespace
}  // namespace vyn
