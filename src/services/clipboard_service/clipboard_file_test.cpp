#include "services/clipboard_service/clipboard_file.h"

#include <gtest/gtest.h>

namespace vyn::clipboard_file {
namespace {

std::string assemble_items(const std::vector<ClipboardItem>& items) {
  std::vector<std::string> texts;
  for (const ClipboardItem& item : items) texts.push_back(format_entry(item));
  const std::vector<std::string_view> entries(texts.begin(), texts.end());
  return assemble(entries);
}

TEST(ClipboardFileTest, LayoutIsTwoSpaceIndentedArray) {
  const std::vector<ClipboardItem> items = {
      {"a1", "two\nlines \"quoted\"", "Text", -1, 18, "two"},
      {"b2", "ünï", "Links", 1765000000000, 3, "ünï"},
  };
  EXPECT_EQ(assemble_items(items),
            "[\n"
            "  {\n"
            "    \"id\": \"a1\",\n"
            "    \"content\": \"two\\nlines \\\"quoted\\\"\",\n"
            "    \"category\": \"Text\",\n"
            "    \"createdAt\": -1,\n"
            "    \"charCount\": 18,\n"
            "    \"preview\": \"two\"\n"
            "  },\n"
            "  {\n"
            "    \"id\": \"b2\",\n"
            "    \"content\": \"ünï\",\n"
            "    \"category\": \"Links\",\n"
            "    \"createdAt\": 1765000000000,\n"
            "    \"charCount\": 3,\n"
            "    \"preview\": \"ünï\"\n"
            "  }\n"
            "]");
  EXPECT_EQ(assemble({}), "[]");
}

TEST(ClipboardFileTest, EntriesJoinToTheWholeArrayWrittenAtOnce) {
  std::vector<ClipboardItem> items;
  Json whole = Json::array();
  for (int index = 0; index < 5; ++index) {
    items.push_back({"id" + std::to_string(index), std::string(index, '\t') + "x\r\n", "Commands",
                     index * 1000, 3, "x"});
    whole.push_back(to_json(items.back()));
  }
  EXPECT_EQ(assemble_items(items), whole.dump(2));
  EXPECT_EQ(parse(whole.dump(2)), items);
}

TEST(ClipboardFileTest, ParseKeepsFileOrderAndRefusesOtherShapes) {
  const ClipboardItem item{"id", "c", "Emails", 5, 1, "c"};
  EXPECT_EQ(parse("[]"), std::vector<ClipboardItem>{});
  EXPECT_EQ(parse(Json::array({to_json(item), to_json(item)}).dump()),
            (std::vector<ClipboardItem>{item, item}));
  const std::string faults[] = {
      "",
      "{}",
      "[1]",
      "[{\"id\": \"x\"}]",
      "[] []",
      "[{\"id\":\"a\",\"id\":\"b\",\"content\":\"c\",\"category\":\"Text\",\"createdAt\":1,"
      "\"charCount\":1,\"preview\":\"c\"}]",
      "not json",
  };
  for (const std::string& text : faults) EXPECT_EQ(parse(text), std::nullopt) << text;
}

}  // namespace
}  // namespace vyn::clipboard_file
