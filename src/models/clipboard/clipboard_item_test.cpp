/*
 * Checks the JSON form of clipboard items in both directions, for text items and for image items.
 * The tests start from two samples, the image one built on the text one. Each table of faults puts
 * a single bad value into otherwise valid JSON and then removes that same key, so a rejection has
 * just one possible cause.
 */
#include "models/clipboard/clipboard_item.h"

#include <gtest/gtest.h>

namespace vyn {
namespace {

// The negative time shows that moments before the epoch are kept. The count of 9 is "line", the
// line break and "next": 4 + 1 + 4.
ClipboardItem sample() {
  return {"0b5c3f3e-6a4d-4c4e-9f0e-2d6f1e7a8b9c", "line\nnext", "Text", -5, 9, "line"};
}

TEST(ClipboardItemTest, JsonKeysInOrder) {
  // Compared as text, because comparing it with another tree would not pin down the written form.
  EXPECT_EQ(to_json(sample()).dump(),
            R"({"id":"0b5c3f3e-6a4d-4c4e-9f0e-2d6f1e7a8b9c","content":"line\nnext",)"
            R"("category":"Text","createdAt":-5,"charCount":9,"preview":"line"})");
}

TEST(ClipboardItemTest, ReadsBackWhatItWritesAndIgnoresUnknownKeys) {
  Json json = to_json(sample());
  EXPECT_EQ(clipboard_item_from_json(json), sample());
  json["pinned"] = true;
  EXPECT_EQ(clipboard_item_from_json(json), sample());
  // An unsigned number in the tree has to be read into the signed field as long as it fits.
  json["createdAt"] = 1'765'000'000'000u;
  EXPECT_EQ(clipboard_item_from_json(json)->created_at, 1'765'000'000'000);
}

TEST(ClipboardItemTest, RejectsMissingKeysAndWrongTypes) {
  // 9223372036854775808 is 2^63, one more than int64_t can hold. A count of 2.0 is refused
  // although it is whole, since it is a floating-point value.
  const std::pair<const char*, Json> faults[] = {
      {"id", Json()},     {"content", 3},     {"category", Json()},
      {"createdAt", 1.5}, {"createdAt", "1"}, {"createdAt", 9'223'372'036'854'775'808u},
      {"charCount", -1},  {"charCount", 2.0}, {"preview", false},
  };
  for (const auto& [key, value] : faults) {
    // Each fault gets a fresh copy, so the key erased in one round is back in the next.
    Json json = to_json(sample());
    json[key] = value;
    EXPECT_EQ(clipboard_item_from_json(json), std::nullopt) << key << " = " << value.dump();
    json.erase(key);
    EXPECT_EQ(clipboard_item_from_json(json), std::nullopt) << "without " << key;
  }
  EXPECT_EQ(clipboard_item_from_json(Json::array()), std::nullopt);
}

const std::string kHash = std::string(64, 'a');

ClipboardItem image_sample() {
  ClipboardItem item = sample();
  item.category = "Images";
  item.image = ClipboardImage{.file = kHash + ".png",
                              .width = 1920,
                              .height = 1080,
                              .bytes = 12345,
                              .thumbnail_bytes = 678,
                              .recognized_text = std::nullopt};
  return item;
}

TEST(ClipboardItemTest, AnImageItemCarriesItsRecordAfterTheSixKeys) {
  EXPECT_EQ(to_json(image_sample()).dump(),
            R"({"id":"0b5c3f3e-6a4d-4c4e-9f0e-2d6f1e7a8b9c","content":"line\nnext",)"
            R"("category":"Images","createdAt":-5,"charCount":9,"preview":"line",)"
            R"("image":{"file":")" +
                kHash +
                R"(.png","width":1920,"height":1080,"bytes":12345,"thumbnailBytes":678,)"
                R"("recognizedText":null}})");
  // Holds the streaming writer to the very bytes that the tree gives, which keeps the two from
  // drifting apart.
  EXPECT_EQ(item_json_text(image_sample()), to_json(image_sample()).dump());
  EXPECT_EQ(clipboard_item_from_json(to_json(image_sample())), image_sample());
  ClipboardItem recognized = image_sample();
  recognized.image->recognized_text = "harbour";
  EXPECT_EQ(clipboard_item_from_json(to_json(recognized)), recognized);
  EXPECT_EQ(recognized.image->thumbnail_file(), kHash + ".thumbnail.png");
  // A text item is written as before images existed.
  EXPECT_FALSE(to_json(sample()).contains("image"));
  // A null image reads as a text item, although to_json does not write one.
  Json null_image = to_json(sample());
  null_image["image"] = nullptr;
  EXPECT_EQ(clipboard_item_from_json(null_image), sample());
}

TEST(ClipboardItemTest, RejectsAnImageRecordThatIsNotWholeOrNamesAnotherFile) {
  // The names fail one by one: a path before the hash, the thumbnail's suffix, upper-case digits,
  // 63 digits instead of 64, and another extension. The height of 4294967296 is 2^32, one too many
  // for uint32_t.
  const std::pair<const char*, Json> faults[] = {
      {"file", "../" + kHash + ".png"},
      {"file", kHash + ".thumbnail.png"},
      {"file", std::string(64, 'A') + ".png"},
      {"file", std::string(63, 'a') + ".png"},
      {"file", kHash + ".svg"},
      {"width", 0},
      {"height", 4'294'967'296u},
      {"bytes", -1},
      {"thumbnailBytes", "1"},
      {"recognizedText", 3},
  };
  for (const auto& [key, value] : faults) {
    Json json = to_json(image_sample());
    json["image"][key] = value;
    EXPECT_EQ(clipboard_item_from_json(json), std::nullopt) << key << " = " << value.dump();
    // This covers "recognizedText" too, which may be null but not absent.
    json["image"].erase(key);
    EXPECT_EQ(clipboard_item_from_json(json), std::nullopt) << "without " << key;
  }
  Json json = to_json(image_sample());
  // A bare file name is no record, so a value that is not an object must fail as well.
  json["image"] = "picture.png";
  EXPECT_EQ(clipboard_item_from_json(json), std::nullopt);
}

}  // namespace
}  // namespace vyn
