// The page side of the desktop bridge: the script every desktop backend
// installs in its views before any page script runs, defining
// `window.__VYN__` for that window, and the messages the backend sends to
// it. The backends differ only in how messages travel (the transport).
// Thread-safe: pure functions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/compact_json.h"
#include "common/json.h"

namespace vyn::shared {

enum class BridgeTransport {
  // WebKitGTK: each message is posted to the script message handler named
  // kMessageHandler, whose reply settles the call; events and resizes are
  // delivered by evaluating event_delivery_script / resize_delivery_script.
  kScriptMessageWithReply,
  // WebView2: messages leave through window.chrome.webview.postMessage with
  // an id; the reply, events and resizes come back as web messages built by
  // reply_message, event_message and resize_message, in the order posted.
  kWebMessages,
};

// The name of the script message handler the page posts to (WebKitGTK).
inline constexpr const char* kMessageHandler = "vyn";

// The script for the window `label`.
std::string bridge_script(std::string_view label, BridgeTransport transport);

// Scripts that hand one core event, or a resize of the window, to the page.
std::string event_delivery_script(std::string_view event, const CompactJson& payload);
std::string resize_delivery_script(bool maximized);

// Web messages to the page: the answer envelope of the call `id`, one core
// event, a resize of the window.
Json reply_message(uint64_t id, Json envelope);
Json event_message(std::string_view event, const Json& payload);
Json resize_message(bool maximized);
// The first two as the text posted, written around the envelope's and the
// payload's text as they are (a long list is never made a tree again).
std::string reply_message_text(uint64_t id, std::string_view envelope);
std::string event_message_text(std::string_view event, const CompactJson& payload);

}  // namespace vyn::shared
