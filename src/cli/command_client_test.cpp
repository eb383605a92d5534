/*
 * Runs reply_from_answer over a table of answer lines and compares the outcome with the expected
 * kind and dumped value, or with the exact failure text. Parsing in read_reply_line is covered
 * along the way, since the answers pass through it.
 */
#include "cli/command_client.h"

#include <gtest/gtest.h>

namespace vyn::cli {
namespace {

TEST(CommandClientTest, AnExchangeComesToTheReplyOrWhyThereIsNone) {
  struct Case {
    Outcome<std::string> line;
    std::optional<CommandReply::Kind> kind;  // nullopt: a failure
    std::string text;                        // the failure's text, or the value's dump
  };
  // Both bridgeError rows hold a string, and only the "refused" prefix turns the second into a
  // failure. The last two rows differ in cause, bad JSON and two keys, but share one text.
  const Case cases[] = {
      {std::string(R"({"ok":[1]})"), CommandReply::Kind::Ok, "[1]"},
      {std::string(R"({"err":{"kind":"NotFound"}})"), CommandReply::Kind::Error,
       R"({"kind":"NotFound"})"},
      {std::string(R"({"bridgeError":"unknown command"})"), CommandReply::Kind::BridgeError,
       R"("unknown command")"},
      {std::string(R"({"bridgeError":"refused: not this user"})"), std::nullopt,
       "the running copy refused the command: refused: not this user"},
      {failure("timed out"), std::nullopt, "the running copy did not answer: timed out"},
      {std::string("not json"), std::nullopt, "the running copy answered something unexpected"},
      {std::string(R"({"ok":1,"err":2})"), std::nullopt,
       "the running copy answered something unexpected"},
  };
  for (const Case& c : cases) {
    const auto reply = reply_from_answer(c.line);
    // The ASSERT in either branch ends the test before a missing reply or a missing error is read.
    if (c.kind) {
      ASSERT_TRUE(reply) << reply.error();
      EXPECT_EQ(reply->kind, *c.kind);
      EXPECT_EQ(reply->value.dump(), c.text);
    } else {
      ASSERT_FALSE(reply) << reply->value.dump();
      EXPECT_EQ(reply.error(), c.text);
    }
  }
}

}  // namespace
}  // namespace vyn::cli
