// The WebView2 transport of the bridge script, run in Node against a
// stand-in for window.chrome.webview: calls go out with ids, each reply
// settles its own call whatever the order, events reach the listeners in
// the order posted, and the page cannot replace the bridge. (POSIX only:
// the script is the same on Windows, where no Node runs the tests.)
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/shared/bridge_script.h"
#include "support/test_support.h"

namespace vyn::shared {
namespace {

constexpr std::string_view kHarness = R"JS(
const fs = require("fs");
const posted = [];
const listeners = [];
const errors = [];
const window = {
  chrome: { webview: {
    postMessage: (message) => posted.push(message),
    addEventListener: (type, listener) => { if (type === "message") listeners.push(listener); },
  } },
};
window.top = window;
const page = { error: (...parts) => errors.push(parts.map(String).join(" ")) };
new Function("window", "console", fs.readFileSync(process.argv[2], "utf8"))(window, page);
const deliver = (data) => listeners.forEach((listener) => listener({ data }));

(async () => {
  const bridge = window.__VYN__;
  const seen = [];
  bridge.onEvent((name, payload) => seen.push([name, payload]));
  bridge.onEvent(() => { throw new Error("a listener fails"); });
  const resized = [];
  bridge.onWindowResized((state) => resized.push(state));
  const first = bridge.invoke("get_tasks", { a: 1 });
  const second = bridge.windowOp("isMaximized");
  bridge.emit("app:theme_changed", { theme: "dark" });
  deliver({ kind: "event", name: "tasks:changed", payload: [1] });
  deliver({ kind: "event", name: "timer:tick", payload: { n: 2 } });
  deliver({ kind: "reply", id: posted[1].id, envelope: { ok: false } });
  deliver({ kind: "reply", id: posted[0].id, envelope: { err: "TimerNotRunning" } });
  deliver({ kind: "reply", id: 999, envelope: { ok: "nobody asked" } });
  deliver({ kind: "resize", maximized: true });
  deliver("not an object");
  const answers = [await first, await second];
  let replaced = true;
  try { window.__VYN__ = null; } catch (error) {}
  replaced = window.__VYN__ === null;
  console.log(JSON.stringify({ posted, answers, seen, resized, errors: errors.length, replaced,
                               label: bridge.label }));
})();
)JS";

TEST(BridgeScriptInNodeTest, TheWebMessageTransportPairsRepliesAndDeliversEventsInOrder) {
  testing::TempDir folder;
  const std::filesystem::path script = folder / "bridge.js";
  const std::filesystem::path harness = folder / "harness.js";
  std::ofstream(script) << bridge_script("main", BridgeTransport::kWebMessages);
  std::ofstream(harness) << kHarness;
  const std::string command = "node '" + harness.string() + "' '" + script.string() + "' 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[4096];
  while (size_t read = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, read);
  const int status = ::pclose(pipe);
  if (status != 0 && output.find("not found") != std::string::npos) GTEST_SKIP() << "no node";
  ASSERT_EQ(status, 0) << output;
  const Json result = Json::parse(output, nullptr, false);
  ASSERT_TRUE(result.is_object()) << output;

  // Each call carries its own id; emit expects an answer too.
  const Json& posted = result["posted"];
  ASSERT_EQ(posted.size(), 3u) << output;
  EXPECT_EQ(posted[0],
            (Json{{"kind", "invoke"}, {"name", "get_tasks"}, {"args", {{"a", 1}}}, {"id", 1}}));
  EXPECT_EQ(posted[1], (Json{{"kind", "windowOp"}, {"op", "isMaximized"}, {"id", 2}}));
  EXPECT_EQ(posted[2], (Json{{"kind", "emit"},
                             {"name", "app:theme_changed"},
                             {"payload", {{"theme", "dark"}}},
                             {"id", 3}}));
  // Replies settle their own calls, in whatever order they come.
  EXPECT_EQ(result["answers"],
            Json::array({Json{{"err", "TimerNotRunning"}}, Json{{"ok", false}}}));
  EXPECT_EQ(result["seen"], Json::array({Json::array({"tasks:changed", Json::array({1})}),
                                         Json::array({"timer:tick", Json{{"n", 2}}})}));
  // A failing listener is reported once per event and stops nobody.
  EXPECT_EQ(result["errors"], 2);
  EXPECT_EQ(result["resized"], Json::array({Json{{"maximized", true}}}));
  EXPECT_EQ(result["replaced"], false);
  EXPECT_EQ(result["label"], "main");
}

}  // namespace
}  // namespace vyn::shared
