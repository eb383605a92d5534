/*
 * Checks the texts that carry messages into a page: the bridge script for each transport, the
 * script that delivers an event, and the reply, event and resize messages. Scripts are searched
 * for fragments that must or must not occur, while messages are compared whole as JSON values. The
 * functions that return text are then held to the JSON builders' output.
 */
#include "platform/shared/bridge_script.h"

#include <gtest/gtest.h>

namespace vyn::shared {
namespace {

TEST(BridgeScriptTest, EachTransportCarriesTheLabelAndOnlyItsOwnChannel) {
  const std::string gtk = bridge_script("quick_note", BridgeTransport::kScriptMessageWithReply);
  const std::string webview2 = bridge_script("quick_note", BridgeTransport::kWebMessages);
  for (const std::string* script : {&gtk, &webview2}) {
    EXPECT_NE(script->find("label: \"quick_note\""), std::string::npos);
    EXPECT_NE(script->find("define(\"__VYN__\", bridge)"), std::string::npos);
    EXPECT_EQ(script->find("__TRANSPORT__"), std::string::npos);
    EXPECT_EQ(script->find("__LABEL__"), std::string::npos);
  }
  EXPECT_NE(gtk.find("window.webkit.messageHandlers.vyn"), std::string::npos);
  EXPECT_EQ(gtk.find("chrome.webview"), std::string::npos);
  EXPECT_NE(webview2.find("window.chrome.webview"), std::string::npos);
  EXPECT_EQ(webview2.find("messageHandlers"), std::string::npos);
  // A label is written as a JSON string, whatever it holds.
  EXPECT_NE(bridge_script("a\"b", BridgeTransport::kWebMessages).find("label: \"a\\\"b\""),
            std::string::npos);
}

TEST(BridgeScriptTest, EventScriptsCarryAnyTextSafely) {
  const std::string script =
      event_delivery_script("a\"b</script>", Json{{"text", "line\u2028\"quote\"\\"}});
  EXPECT_NE(script.find(R"("a\"b</script>")"), std::string::npos);
  // Searches for the payload's bare quotes: once escaped, a backslash stands between the word and
  // its closing quote, so this sequence can only appear if the text went in raw.
  EXPECT_EQ(script.find("\"quote\"\\"), std::string::npos);
  // Text that is not UTF-8 is replaced, never a reason to drop the event.
  EXPECT_NE(event_delivery_script("x", Json("\xff")).find("\xef\xbf\xbd"), std::string::npos);
}

TEST(BridgeScriptTest, WebMessagesForThePage) {
  EXPECT_EQ(reply_message(7, Json{{"ok", nullptr}}),
            (Json{{"kind", "reply"}, {"id", 7}, {"envelope", {{"ok", nullptr}}}}));
  EXPECT_EQ(event_message("tasks:changed", Json::array()),
            (Json{{"kind", "event"}, {"name", "tasks:changed"}, {"payload", Json::array()}}));
  EXPECT_EQ(resize_message(true), (Json{{"kind", "resize"}, {"maximized", true}}));
  // The texts posted are the compact dumps of the same messages.
  const auto dump = [](const Json& value) {
    // Indent -1 gives the compact form. The replace handler is needed because a plain dump()
    // throws on the invalid byte 0xff in the payload below.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
  };
  const Json payload = {{"text", "line\u2028\"quote\" \xff"}, {"n", 1}};
  EXPECT_EQ(event_message_text("a\"b", payload), dump(event_message("a\"b", payload)));
  // The envelope goes in here as finished JSON text, but as a value on the next line. The inner
  // list there begins with a number, so it becomes the array [1,"x"] and not an object.
  EXPECT_EQ(reply_message_text(12, R"({"ok":[1,"x"]})"),
            dump(reply_message(12, Json{{"ok", {1, "x"}}})));
}

}  // namespace
}  // namespace vyn::shared
