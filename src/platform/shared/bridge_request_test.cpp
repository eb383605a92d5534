/*
 * Checks the reader of page messages and the envelope builders against literal JSON. One table
 * covers accepted and refused messages, a second test goes through the window operations, and a
 * third compares command envelopes written as text with the dump of the same envelope built as a
 * tree.
 */
#include "platform/shared/bridge_request.h"

#include <gtest/gtest.h>

namespace vyn::shared {
namespace {

// Each row is a message with either the request or the refusal it must give. Rows differ in small
// ways on purpose: leaving out "args" is accepted as {}, while "args" set to null is refused, and
// "Minimize" fails because names are case-sensitive.
TEST(BridgeRequestTest, MessagesAreReadOrRefusedWithTheBridgesOwnText) {
  struct Case {
    Json message;
    std::optional<BridgeRequest::Kind> kind;  // nullopt: refused
    std::string name;
    Json value;
    // Compared only for refused messages, just as name and value are compared only for accepted
    // ones; the unused fields hold fillers.
    Json refusal;
  };
  const Case cases[] = {
      {{{"kind", "invoke"}, {"name", "get_tasks"}, {"args", {{"id", "x"}}}},
       BridgeRequest::Kind::kInvoke,
       "get_tasks",
       {{"id", "x"}},
       nullptr},
      {{{"kind", "invoke"}, {"name", "get_tasks"}},
       BridgeRequest::Kind::kInvoke,
       "get_tasks",
       Json::object(),
       nullptr},
      {{{"kind", "invoke"}, {"name", "get_tasks"}, {"args", nullptr}},
       std::nullopt,
       "",
       nullptr,
       {{"bridgeError", "arguments must be an object"}}},
      {{{"kind", "invoke"}},
       std::nullopt,
       "",
       nullptr,
       {{"bridgeError", "command name must be a string"}}},
      {{{"kind", "emit"}, {"name", "app:theme_changed"}, {"payload", {{"theme", "dark"}}}},
       BridgeRequest::Kind::kEmit,
       "app:theme_changed",
       {{"theme", "dark"}},
       nullptr},
      {{{"kind", "emit"}, {"name", "x"}}, BridgeRequest::Kind::kEmit, "x", nullptr, nullptr},
      {{{"kind", "emit"}, {"name", 3}},
       std::nullopt,
       "",
       nullptr,
       {{"bridgeError", "event name must be a string"}}},
      {{{"kind", "windowOp"}, {"op", "toggleMaximize"}},
       BridgeRequest::Kind::kWindowOperation,
       "",
       nullptr,
       nullptr},
      {{{"kind", "windowOp"}, {"op", "Minimize"}},
       std::nullopt,
       "",
       nullptr,
       {{"bridgeError", "unknown window operation: Minimize"}}},
      {{{"kind", "windowOp"}},
       std::nullopt,
       "",
       nullptr,
       {{"bridgeError", "unknown window operation: "}}},
      {{{"kind", "eval"}},
       std::nullopt,
       "",
       nullptr,
       {{"bridgeError", "unknown bridge message: eval"}}},
      {{{"name", "get_tasks"}},
       std::nullopt,
       "",
       nullptr,
       {{"bridgeError", "malformed bridge message"}}},
      {Json::array({"invoke"}),
       std::nullopt,
       "",
       nullptr,
       {{"bridgeError", "malformed bridge message"}}},
  };
  for (const Case& c : cases) {
    auto request = read_bridge_request(c.message);
    // This has to be fatal: further down *c.kind is read, which is valid only if both sides agree
    // that the message was accepted.
    ASSERT_EQ(request.has_value(), c.kind.has_value()) << c.message.dump();
    if (!request) {
      EXPECT_EQ(request.error(), c.refusal) << c.message.dump();
      continue;
    }
    // The operation itself is not compared here, only that a window operation leaves name empty
    // and value null; the next test checks the mapping.
    EXPECT_EQ(request->kind, *c.kind) << c.message.dump();
    EXPECT_EQ(request->name, c.name) << c.message.dump();
    EXPECT_EQ(request->value, c.value) << c.message.dump();
  }
}

TEST(BridgeRequestTest, EveryWindowOperationOfThePageIsKnown) {
  // The pairs are spelled out again instead of being shared with the reader, so a wrong mapping
  // there shows up. A new operation needs a row here too.
  const std::pair<const char*, WindowOperation> operations[] = {
      {"minimize", WindowOperation::kMinimize},
      {"maximize", WindowOperation::kMaximize},
      {"unmaximize", WindowOperation::kUnmaximize},
      {"toggleMaximize", WindowOperation::kToggleMaximize},
      {"isMaximized", WindowOperation::kIsMaximized},
      {"close", WindowOperation::kClose},
      {"startDrag", WindowOperation::kStartDrag},
  };
  for (const auto& [op, operation] : operations) {
    auto request = read_bridge_request(Json{{"kind", "windowOp"}, {"op", op}});
    ASSERT_TRUE(request.has_value()) << op;
    EXPECT_EQ(request->operation, operation) << op;
  }
}

TEST(BridgeRequestTest, EnvelopesCarryTheOutcome) {
  // Written around the outcome's text: exactly the compact dump of the
  // envelope, text that is not UTF-8 replaced as in any answer.
  const auto dump = [](const Json& value) {
    // An indent of -1 gives compact output. The default error handler would throw on the \xff byte
    // used below; replace writes U+FFFD instead.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
  };
  EXPECT_EQ(command_envelope_text({DispatchOutcome::Kind::Ok, Json::array()}),
            dump(Json{{"ok", Json::array()}}));
  EXPECT_EQ(command_envelope_text({DispatchOutcome::Kind::Ok,
                                   CompactJson::from_text(R"([{"id":"a"}])")}),
            dump(Json{{"ok", Json::array({{{"id", "a"}}})}}));
  // The bad byte must already be replaced in the outcome's text, because the envelope is written
  // around that text without another dump.
  EXPECT_EQ(command_envelope_text({DispatchOutcome::Kind::Error, "TimerNotRunning \xff"}),
            dump(Json{{"err", "TimerNotRunning \xff"}}));
  EXPECT_EQ(command_envelope_text({DispatchOutcome::Kind::BridgeError, "Unknown command: x"}),
            dump(Json{{"bridgeError", "Unknown command: x"}}));
  // The extra parentheses keep the macro from splitting its arguments at the commas inside the
  // braces.
  EXPECT_EQ(operation_envelope(Outcome<Json>(true)), (Json{{"ok", true}}));
  EXPECT_EQ(operation_envelope(std::unexpected(std::string("hidden"))), (Json{{"err", "hidden"}}));
}

}  // namespace
}  // namespace vyn::shared
