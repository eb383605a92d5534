// What the browser host does for the simulated operating system: the user's
// clipboard, global keys and tray clicks, and the window operations a page
// asks for its own window. Each request becomes an answer envelope; the
// HTTP layer only carries it. Thread-safe (HeadlessPlatform is).
#pragma once

#include <string>
#include <string_view>

#include "common/compact_json.h"
#include "common/json.h"
#include "platform/headless/headless_platform.h"

namespace vyn::host {

// An HTTP status with its JSON body: {"ok": ...}, {"err": ...} or
// {"bridgeError": "..."} (status 400).
struct Answer {
  int status = 200;
  CompactJson body;
};

// The envelope is written around the value's text as it is, so a long
// answer is never made a tree again.
Answer ok_answer(const CompactJson& value);
Answer err_answer(const CompactJson& error);
Answer bridge_error(std::string text);

// {"text": string or null}: the user copies text elsewhere, or empties the
// clipboard. {"image": base64, "type": "image/png", "text"?, "html"?}: the
// user copies an image, perhaps with text or HTML beside it.
Answer simulate_clipboard(HeadlessPlatform& os, const Json& body);
// {"shortcut": "shift+control+Space", "state": "pressed" | "released"}.
Answer simulate_hotkey(HeadlessPlatform& os, const Json& body);
// {"menu": item id} or {"click": {"button": "left" | "right" | "middle",
// "state": "up" | "down"}}. Answers whether a tray was there to click.
Answer simulate_tray(HeadlessPlatform& os, const Json& body);

// The window operations of the page's own window ("minimize", "maximize",
// "unmaximize", "toggleMaximize", "close", "startDrag", "isMaximized").
// "toggleMaximize" and "isMaximized" answer the maximised state afterwards.
Answer window_operation(HeadlessPlatform& os, std::string_view label, std::string_view op);

}  // namespace vyn::host
