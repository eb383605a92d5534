// Frame times of the built interface in the real desktop windows, for
// choosing WebKit's hardware-acceleration policy: a long note scrolled in the
// note editor, the clipboard history's stream of 300 captures scrolled, and the
// workspace menu's opening animation, each timed from the page's own
// animation frames (requestAnimationFrame), on a private Xvfb.
//
// Run it once per setting and compare the lines it prints:
//   cmake --build build --target webkit_frames
//   ./build/webkit_frames                            (the app's: no compositing)
//   VYN_WEBKIT_COMPOSITING=1 ./build/webkit_frames   (WebKit's default: compositing)
// It is a report, not a test: it prints figures and fails only when the
// interface could not be driven.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "common/json.h"
#include "platform/application_id.h"
#include "support/desktop_test_support.h"

namespace vyn::testing {
namespace {

// `measure(frames, step)` runs `step(i)` once per animation frame for
// `frames` frames and answers the intervals' median, 95th percentile,
// longest, and how many took over 25 ms (one and a half frames at 60 Hz);
// `scroller(element)` is the nearest ancestor that scrolls;
// `scrollThrough(element, frames)` measures that ancestor scrolled from top
// to bottom in `frames` even steps.
constexpr const char* kFrameHelpers = R"(
  const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
  const measure = async (frames, step) => {
    for (let i = 0; i < 10; i++) await frame();  // settle
    const times = [];
    let last = await frame();
    for (let i = 0; i < frames; i++) {
      step(i);
      const now = await frame();
      times.push(now - last);
      last = now;
    }
    const sorted = [...times].sort((a, b) => a - b);
    const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
    return {frames, median: at(0.5), p95: at(0.95), longest: sorted[sorted.length - 1],
            late: times.filter((t) => t > 25).length};
  };
  const scroller = (element) => {
    for (let e = element; e; e = e.parentElement) {
      if (e.scrollHeight > e.clientHeight + 10 && getComputedStyle(e).overflowY !== 'visible') return e;
    }
    throw new Error('nothing scrolls');
  };
  const scrollThrough = (element, frames) => {
    const box = scroller(element);
    const end = box.scrollHeight - box.clientHeight;
    return measure(frames, (i) => { box.scrollTop = end * (i + 1) / frames; });
  };
)";

class WebKitFrames : public DesktopFixture {
 protected:
  void SetUp() override {
    if (!interface_built()) GTEST_SKIP() << "the interface is not built into this program";
    assets = {};
    setenv("XDG_DATA_HOME", (home.path() / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home.path() / "cache").c_str(), 1);
    write_history(home.path() / "data" / kApplicationId);
    start_session();
  }

  // 300 captures of a few lines each.
  static void write_history(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    Json history = Json::array();
    for (int index = 0; index < 300; ++index) {
      const std::string content = "Captured line " + std::to_string(index) +
                                  " with some words to fill the card\nand a second line";
      history.push_back({{"id", "00000000-0000-4000-8000-" + std::to_string(100000000000 + index)},
                         {"content", content},
                         {"category", "text"},
                         {"createdAt", 1'765'000'000'000 - int64_t{index} * 60'000},
                         {"charCount", content.size()},
                         {"preview", content.substr(0, content.find('\n'))}});
    }
    std::ofstream(folder / "clipboard.json") << history.dump(2);
  }

  Json in(std::string_view label, const std::string& body) {
    return run_in_page(view(label), std::string(kPageHelpers) + kFrameHelpers + body);
  }

  static void report(const char* what, const Json& figures) {
    ASSERT_FALSE(figures.contains("error")) << what << ": " << figures.dump();
    std::printf("| %s | %s | %.1f | %.1f | %.1f | %d |\n", what,
                g_strcmp0(g_getenv("VYN_WEBKIT_COMPOSITING"), "1") == 0 ? "compositing" : "never",
                figures["median"].get<double>(), figures["p95"].get<double>(),
                figures["longest"].get<double>(), figures["late"].get<int>());
  }
};

TEST_F(WebKitFrames, Report) {
  std::printf("| what | acceleration | median ms | p95 ms | longest ms | frames > 25 ms |\n");
  std::printf("|---|---|---|---|---|---|\n");

  // A long note: 120 sections of a heading, a paragraph and a list.
  std::string text;
  for (int section = 0; section < 120; ++section) {
    text += "## Section " + std::to_string(section) +
            "\n\nA paragraph of ordinary words that wraps over a line or two in the editor, "
            "with **bold** and *italic* text in it.\n\n- first point\n- second point\n\n";
  }
  const Json note = in("main",
                       "return await window.__VYN__.invoke('create_note', {input: "
                       "{title: 'Long note', content: " +
                           Json(text).dump() + "}});");
  ASSERT_TRUE(note.contains("ok")) << note.dump();
  report("note editor, scrolled top to bottom in 240 frames", in("main", R"(
    (await until(() => document.querySelector('[title="Menu & Options"]'), 'menu')).click();
    (await until(() => byText('[role=menuitem]', 'Notes Workspace'), 'notes item')).click();
    (await until(() => byText('.note-entry', 'Long note'), 'entry')).click();
    const editor = await until(() => {
      const region = document.querySelector('.wysiwyg-editor');
      return region && region.textContent.includes('Section 119') ? region : null;
    }, 'editor');
    return await scrollThrough(editor, 240);)"));

  report("workspace menu opened and closed, 20 times", in("main", R"(
    const button = await until(() => document.querySelector('[title="Menu & Options"]'), 'menu');
    return await measure(120, (i) => { if (i % 6 === 0) button.click(); });)"));

  report("clipboard history, 300 captures scrolled in 240 frames", in("main", R"(
    (await until(() => document.querySelector('[title="Menu & Options"]'), 'menu')).click();
    (await until(() => byText('[role=menuitem]', 'Clipboard History'), 'history item')).click();
    (await until(() => byText('button.history-card', 'Recent Activity'), 'card')).click();
    const entries = await until(() => {
      const found = document.querySelectorAll('article.history-entry');
      return found.length >= 50 ? found : null;
    }, 'entries');
    return await scrollThrough(entries[0], 240);)"));
}

}  // namespace
}  // namespace vyn::testing
