#include "models/clipboard/category.h"

#include <gtest/gtest.h>

#include <string>

namespace vyn {
namespace {

struct Case {
  std::string text;
  std::string_view expected;
};

TEST(CategorizeTextTest, FirstMatchingRuleWins) {
  const std::string address_79 = std::string(71, 'a').append("@mail.io");  // 79 bytes
  const std::string address_80 = std::string(72, 'a').append("@mail.io");  // 80 bytes
  const Case cases[] = {
      // Addresses: the prefixes are case-sensitive, "://" anywhere is not.
      {"https://example.com/path", category::kLinks},
      {"http://x", category::kLinks},
      {"www.example.com", category::kLinks},
      {"ftp://files.example.com", category::kLinks},
      {"HTTP://EXAMPLE.COM", category::kLinks},  // not a prefix, but holds "://"
      {"WWW.example.com", category::kText},
      {"see myapp://open for details", category::kLinks},
      {"localhost:3000", category::kLinks},
      {"127.0.0.1:8080/health", category::kLinks},
      {"localhost", category::kText},
      {"  \n https://padded.example  ", category::kLinks},  // trimmed first
      // Command lines: lower-cased, the prefix includes its space.
      {"git status", category::kCommands},
      {"Git commit -m 'x'", category::kCommands},
      {"gitk", category::kText},
      {"ls", category::kText},
      {"ls -la", category::kCommands},
      {"  ls  ", category::kText},  // trimmed to a bare word
      {"python3 -m venv .venv", category::kCommands},
      {"POWERSHELL Get-ChildItem", category::kCommands},
      {"echo hello", category::kCommands},
      {"set PATH=x", category::kCommands},
      {"go build ./...", category::kCommands},
      {"good morning", category::kText},
      {"npm\tinstall", category::kText},  // a tab is not the prefix's space
      // Mail: the short address test, then openings and closings.
      {"someone@example.com", category::kEmails},
      {"first.last@host", category::kEmails},
      {"user@localhost", category::kText},        // no "."
      {"some one@example.com", category::kText},  // a space
      {"a@b.c\td", category::kEmails},            // a tab is not a space
      {address_79, category::kEmails},
      {address_80, category::kText},
      {"Hi team, the build is green", category::kEmails},
      {"High tide at noon", category::kText},
      {"Dear Sir", category::kEmails},
      {"SUBJECT:quarterly report", category::kEmails},
      {"See you soon.\nBest regards\nAnn", category::kEmails},
      {"ok. Thank you, Bob", category::kEmails},
      // Requests to an assistant.
      {"Write a haiku about tea", category::kPrompts},
      {"explain monads", category::kPrompts},
      {"Fix this bug please", category::kPrompts},
      {"please act as a lawyer", category::kText},  // "act as " only at the start
      {"From now on You Are A pirate", category::kPrompts},
      {"system prompt: be brief", category::kPrompts},
      {"Writer's block", category::kText},
      // Rule order.
      {"git clone https://example.com/repo.git", category::kLinks},  // address before command
      {"curl https://example.com", category::kLinks},
      {"ssh user@host.example.com", category::kCommands},  // command before mail
      {"echo hi@x.y", category::kCommands},
      {"hi write a poem", category::kEmails},           // mail before request
      {"write to me@example.com", category::kPrompts},  // has a space: not an address
      {"", category::kText},
      {"   ", category::kText},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(categorize_text(test.text), test.expected) << "text: \"" << test.text << '"';
  }
}

TEST(CategorizeTextTest, CapitalsOutsideAsciiAreLowerCasedForTheRules) {
  // "İ" lower-cases to two code points, so the lower-cased text is longer.
  EXPECT_EQ(categorize_text("WRİTE nothing"), category::kText);
  EXPECT_EQ(categorize_text("HELLO WORLD"), category::kEmails);
}

}  // namespace
}  // namespace vyn
