#include "services/session_hook/command_words.h"

#include <gtest/gtest.h>

namespace vyn {
namespace {

TEST(CommandWordsTest, WordsAreCutAtBlanksAndQuotesKeepAWordWhole) {
  struct Case {
    std::string text;
    std::vector<std::string> words;
  };
  const Case cases[] = {
      {"", {}},
      {"  \t\n ", {}},
      {"notify-send Done", {"notify-send", "Done"}},
      {"  spaced   out  ", {"spaced", "out"}},
      {R"("C:\Program Files\hook.exe" --quiet)", {R"(C:\Program Files\hook.exe)", "--quiet"}},
      {"'/home/me/my hook.sh' a", {"/home/me/my hook.sh", "a"}},
      {R"(say 'he said "hi"' "it's")", {"say", R"(he said "hi")", "it's"}},
      {R"(pre"quoted part"post)", {"prequoted partpost"}},
      {R"(empty "" '')", {"empty", "", ""}},
      // Nothing a shell would expand or interpret means anything here.
      {"echo $HOME ~ *.md ; rm -rf / | cat > out `id` $(id) \\n",
       {"echo", "$HOME", "~", "*.md", ";", "rm", "-rf", "/", "|", "cat", ">", "out", "`id`",
        "$(id)", "\\n"}},
  };
  for (const Case& c : cases) {
    auto words = split_command_words(c.text);
    ASSERT_TRUE(words) << c.text << ": " << words.error();
    EXPECT_EQ(*words, c.words) << c.text;
  }
}

TEST(CommandWordsTest, AQuoteThatIsNotClosedIsRefused) {
  for (const char* text : {"say \"hello", "it's", "'", "a \"b\" \"c"}) {
    auto words = split_command_words(text);
    ASSERT_FALSE(words) << text;
    EXPECT_NE(words.error().find("is not closed"), std::string::npos) << words.error();
  }
  EXPECT_EQ(split_command_words("say \"hello").error(),
            "the double quote at character 5 is not closed");
}

}  // namespace
}  // namespace vyn
