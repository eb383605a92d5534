// Frame times of the built interface in the real desktop windows, for
// choosing WebKit's hardware-acceleration policy: a long note scrolled in the
// note editor, the clipboard history's stream of 300 captures scrolled, and the
// workspace menu's opening animation, each timed from the page's own
// animation frames (requestAnimationFrame), on a private Xvfb. And the
// clipboard panel with a history of 200 images: its frames as it is shown
// and scrolled through every row, and what its thumbnails add to the web
// process's memory, beside 200 texts and an empty history.
//
// Run it once per setting and compare the lines it prints:
//   cmake --build build --target webkit_frames
//   ./build/webkit_frames                            (the app's: no compositing)
//   VYN_WEBKIT_COMPOSITING=1 ./build/webkit_frames   (WebKit's default: compositing)
// It is a report, not a test: it prints figures and fails only when the
// interface could not be driven.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "common/json.h"
#include "platform/application_id.h"
#include "support/desktop_test_support.h"
#include "support/test_images.h"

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

// The memory of this program's web processes, in KiB: PSS and RSS summed
// from smaps_rollup over its WebKitWebProcess children.
std::pair<long, long> web_process_memory() {
  long pss = 0;
  long rss = 0;
  const std::string parent = std::to_string(getpid());
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string pid = entry.path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    std::getline(stat, line);
    const size_t name_end = line.rfind(')');
    if (name_end == std::string::npos || line.find("(WebKitWebProces") == std::string::npos)
      continue;
    std::istringstream rest(line.substr(name_end + 2));
    std::string state, ppid;
    rest >> state >> ppid;
    if (ppid != parent) continue;
    std::ifstream rollup(entry.path() / "smaps_rollup");
    for (std::string field; std::getline(rollup, field);) {
      std::istringstream words(field);
      std::string name;
      long kib = 0;
      words >> name >> kib;
      if (name == "Pss:") pss += kib;
      if (name == "Rss:") rss += kib;
    }
  }
  return {pss, rss};
}

// What the clipboard panel lists: 200 images with a 256 × 144 thumbnail of
// their own, 200 texts, or nothing at all (what the window costs by itself).
enum class PanelHistory { kImages, kTexts, kEmpty };

const char* history_name(PanelHistory history) {
  switch (history) {
    case PanelHistory::kImages:
      return "images";
    case PanelHistory::kTexts:
      return "texts";
    case PanelHistory::kEmpty:
      return "nothing";
  }
  return "";
}

// The clipboard panel over a history of 200 items, or over an empty one.
class PanelOfTwoHundred : public WebKitFrames, public ::testing::WithParamInterface<PanelHistory> {
 protected:
  void SetUp() override {
    if (!interface_built()) GTEST_SKIP() << "the interface is not built into this program";
    assets = {};
    setenv("XDG_DATA_HOME", (home.path() / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home.path() / "cache").c_str(), 1);
    const auto folder = home.path() / "data" / "com.vyn.productivity";
    std::filesystem::create_directories(folder / "clipboard-images");
    const bool images = GetParam() == PanelHistory::kImages;
    const int items = GetParam() == PanelHistory::kEmpty ? 0 : 200;
    Json history = Json::array();
    for (int index = 0; index < items; ++index) {
      Json item = {{"id", "00000000-0000-4000-8000-" + std::to_string(100000000000 + index)},
                   {"content", images ? "" : "Captured line " + std::to_string(index)},
                   {"category", images ? "Images" : "Text"},
                   {"createdAt", 1'765'000'000'000 - int64_t{index} * 60'000},
                   {"charCount", 0},
                   {"preview", images ? "1920 \u00d7 1080 PNG" : "Captured line"}};
      if (images) {
        char hash[65];
        std::snprintf(hash, sizeof hash, "%064x", index + 1);
        const std::string thumbnail = solid_png(256, 144, static_cast<uint32_t>(index * 0x010203));
        std::ofstream(folder / "clipboard-images" / (std::string(hash) + ".png")) << thumbnail;
        std::ofstream(folder / "clipboard-images" / (std::string(hash) + ".thumbnail.png"))
            << thumbnail;
        item["image"] = {{"file", std::string(hash) + ".png"},
                         {"width", 1920},
                         {"height", 1080},
                         {"bytes", thumbnail.size()},
                         {"thumbnailBytes", thumbnail.size()},
                         {"recognizedText", ""}};
      }
      history.push_back(std::move(item));
    }
    std::ofstream(folder / "clipboard.json") << history.dump(2);
    start_session();
  }
};

TEST_P(PanelOfTwoHundred, Report) {
  const char* kind = history_name(GetParam());
  const std::string listing =
      GetParam() == PanelHistory::kEmpty ? "an empty history" : std::string("200 ") + kind;
  std::printf("| what | acceleration | median ms | p95 ms | longest ms | frames > 25 ms |\n");
  std::printf("|---|---|---|---|---|---|\n");
  pump_for(3);
  const auto [pss_hidden, rss_hidden] = web_process_memory();
  // Opened as Ctrl+Shift+V opens it, timed from its first frame on.
  const std::string opened = "clipboard panel of " + listing + ", opened: its first 60 frames";
  report(opened.c_str(), in("clipboard_panel", R"(
    window.__VYN__.invoke('open_clipboard_panel', {});
    const times = [];
    let last = await frame();
    for (let i = 0; i < 60; i++) { const now = await frame(); times.push(now - last); last = now; }
    const sorted = [...times].sort((a, b) => a - b);
    return {median: sorted[30], p95: sorted[57], longest: sorted[59],
            late: times.filter((t) => t > 25).length};)"));
  pump_for(2);
  const auto [pss_open, rss_open] = web_process_memory();
  if (GetParam() == PanelHistory::kEmpty) {
    std::printf("\n%s: web process PSS (RSS) MiB: hidden %ld (%ld), opened %ld (%ld)\n", kind,
                pss_hidden / 1024, rss_hidden / 1024, pss_open / 1024, rss_open / 1024);
    return;
  }
  const std::string scrolled = std::string("clipboard panel of 200 ") + kind +
                               ", every row scrolled into view in 240 frames";
  report(scrolled.c_str(), in("clipboard_panel", R"(
    const rows = await until(() => {
      const found = document.querySelectorAll('.panel-row');
      return found.length >= 200 ? found : null;
    }, 'rows');
    return await scrollThrough(rows[0], 240);)"));
  pump_for(2);
  const auto [pss_scrolled, rss_scrolled] = web_process_memory();
  const Json thumbs = in("clipboard_panel", R"(
    const all = [...document.querySelectorAll('img.panel-row-thumb')];
    return {rows: document.querySelectorAll('.panel-row').length,
            thumbnails_holding_a_picture: all.filter((image) => image.getAttribute('src')).length};)");
  std::printf(
      "\n%s: %s; web process PSS (RSS) MiB: hidden %ld (%ld), opened %ld (%ld), "
      "scrolled through %ld (%ld)\n",
      kind, thumbs.dump().c_str(), pss_hidden / 1024, rss_hidden / 1024, pss_open / 1024,
      rss_open / 1024, pss_scrolled / 1024, rss_scrolled / 1024);
}

INSTANTIATE_TEST_SUITE_P(ImagesTextsAndNothing, PanelOfTwoHundred,
                         ::testing::Values(PanelHistory::kImages, PanelHistory::kTexts,
                                           PanelHistory::kEmpty),
                         [](const auto& info) {
                           switch (info.param) {
                             case PanelHistory::kImages:
                               return "Images";
                             case PanelHistory::kTexts:
                               return "Texts";
                             case PanelHistory::kEmpty:
                               return "Empty";
                           }
                           return "";
                         });

}  // namespace
}  // namespace vyn::testing
