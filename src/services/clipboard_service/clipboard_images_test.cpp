// Images through the watcher and the commands, as the application runs them:
// capture, refusals, the same image again, removal of files, the settings,
// recognition of their text and copying them back.
#include <gtest/gtest.h>

#include "common/sha256.h"
#include "services/clipboard_service/clipboard_watcher.h"
#include "services/clipboard_service/image_text_recognition.h"
#include "support/test_support.h"

namespace vyn {
namespace {

using vyn::testing::HeadlessApp;
using vyn::testing::png_header_only;
using vyn::testing::read_file;
using vyn::testing::solid_image;
using vyn::testing::solid_png;
using vyn::testing::write_file;

class ClipboardImagesTest : public ::testing::Test {
 protected:
  // The user copies an image elsewhere and the watcher's next tick runs.
  void copy_image(std::string bytes, std::optional<std::string> text = std::nullopt,
                  std::optional<std::string> html = std::nullopt,
                  std::string offered_as = "image/png") {
    app.os->set_clipboard_image(std::move(bytes), std::move(offered_as), std::move(text),
                                std::move(html));
    tick();
  }
  void copy_text(std::string text) {
    app.os->set_clipboard(std::move(text));
    tick();
  }
  void tick() { clipboard_watch_tick(app.app->context()); }
  bool recognize() { return recognition_tick(app.app->context()); }

  Json history(const Json& args = Json::object()) { return app.ok("get_clipboard_history", args); }

  std::filesystem::path images() { return app.data_folder() / "clipboard-images"; }
  std::set<std::string> image_files() {
    std::set<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(images(), error)) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }
  std::vector<std::string> event_names() {
    std::vector<std::string> names;
    for (const auto& event : app.os->events()) names.push_back(event.name);
    return names;
  }
  // The warning lines written since start-up.
  std::vector<std::string> warnings() {
    std::vector<std::string> lines;
    std::istringstream text(app.errors.str());
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
  }

  HeadlessApp app;
};

TEST_F(ClipboardImagesTest, AnImageIsRecordedWithItsSizeItsFileAndAThumbnail) {
  const std::string png = solid_png(640, 480, 0x3366CC);
  const std::string hash = sha256_hex(png);
  copy_image(png);

  const Json items = history();
  ASSERT_EQ(items.size(), 1u);
  const Json& item = items[0];
  EXPECT_EQ(item["category"], "Images");
  EXPECT_EQ(item["content"], "");
  EXPECT_EQ(item["charCount"], 0);
  EXPECT_EQ(item["preview"], "640 \u00d7 480 PNG");
  EXPECT_EQ(item["createdAt"], app.clock.now_ms());
  const Json& image = item["image"];
  EXPECT_EQ(image["file"], hash + ".png");
  EXPECT_EQ(image["width"], 640);
  EXPECT_EQ(image["height"], 480);
  EXPECT_EQ(image["bytes"], png.size());
  EXPECT_EQ(image["recognizedText"], nullptr);

  EXPECT_EQ(read_file(images() / (hash + ".png")), png);
  const std::string thumbnail = read_file(images() / (hash + ".thumbnail.png"));
  EXPECT_EQ(image["thumbnailBytes"], thumbnail.size());
  auto small = testing::system_image_codec().convert(thumbnail, ImageFormat::Png, 1'000'000, 0);
  ASSERT_TRUE(small);
  EXPECT_EQ(small->width, 256u);
  EXPECT_EQ(small->height, 192u);

  EXPECT_EQ(read_file(app.data_folder() / "clipboard.json"), items.dump(2));
  EXPECT_EQ(event_names(), std::vector<std::string>{"clipboard:captured"});
  EXPECT_EQ(app.os->events()[0].payload, item);
  EXPECT_TRUE(warnings().empty()) << app.errors.str();

  // Read again and again, nothing more happens.
  tick();
  tick();
  EXPECT_EQ(history().size(), 1u);
  EXPECT_EQ(event_names().size(), 1u);
}

TEST_F(ClipboardImagesTest, OtherFormatsAreKeptAsPng) {
  copy_image(solid_image(ImageFormat::Jpeg, 300, 200, 0xAA0000), std::nullopt, std::nullopt,
             "image/jpeg");
  const Json image = history()[0]["image"];
  EXPECT_EQ(image["width"], 300);
  const std::string kept = read_file(images() / image["file"].get<std::string>());
  EXPECT_EQ(sniff_image_format(kept), ImageFormat::Png);
  EXPECT_EQ(image["file"], sha256_hex(kept) + ".png");
}

TEST_F(ClipboardImagesTest, TextOrHtmlCopiedWithTheImageIsItsCaption) {
  copy_image(solid_png(64, 48, 0x111111), "  A lighthouse\nat dusk ");
  Json item = history()[0];
  EXPECT_EQ(item["content"], "A lighthouse\nat dusk");
  EXPECT_EQ(item["preview"], "64 \u00d7 48 PNG \u00b7 A lighthouse");
  EXPECT_EQ(item["charCount"], 20);

  copy_image(solid_png(64, 48, 0x222222), std::nullopt,
             R"(<img src="https://example.org/harbour.png" alt="The harbour">)");
  item = history()[0];
  EXPECT_EQ(item["content"], "The harbour");
  EXPECT_EQ(item["image"]["width"], 64);
  // Found by its caption.
  EXPECT_EQ(history({{"query", "HARBOUR"}, {"category", nullptr}}).size(), 1u);
  // The image's caption is no text item of its own.
  copy_text("The harbour");
  EXPECT_EQ(history().size(), 3u);
}

TEST_F(ClipboardImagesTest, TheSameImageAgainMovesItsItemToTheTop) {
  const std::string png = solid_png(100, 100, 0x00AA00);
  copy_image(png);
  const std::string id = history()[0]["id"];
  app.clock.advance(5000);
  copy_text("between");
  app.clock.advance(5000);
  copy_image(png, "now with a caption");

  const Json items = history();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0]["id"], id);
  EXPECT_EQ(items[0]["content"], "now with a caption");
  EXPECT_EQ(items[0]["createdAt"], app.clock.now_ms());
  EXPECT_EQ(items[1]["content"], "between");
  EXPECT_EQ(image_files().size(), 2u);  // one picture, one thumbnail
}

TEST_F(ClipboardImagesTest, BadImagesAreRefusedWithOneLineAndNothingElseChanges) {
  copy_text("kept");
  const std::string before = read_file(app.data_folder() / "clipboard.json");
  std::string cut = solid_png(300, 300, 0x445566);
  cut.resize(cut.size() / 2);
  struct Case {
    const char* name;
    std::string bytes;
    const char* offered_as;
    const char* reason;
  };
  const Case cases[] = {
      {"a 20000 x 20000 header", png_header_only(20'000, 20'000), "image/png",
       "20000 \u00d7 20000 pixels is more than 100 megapixels"},
      {"a damaged PNG", cut, "image/png", "the PNG data ends early"},
      {"an SVG offered as PNG", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>", "image/png",
       "its data is not an image of a format the history reads"},
      {"more than 64 MiB", std::string(64 * 1024 * 1024 + 1, '\x89'), "image/bmp",
       "64 MiB is more than the 64 MiB an image may have"},
  };
  for (const Case& test : cases) {
    app.errors.str("");
    app.os->clear_events();
    copy_image(test.bytes, std::nullopt, std::nullopt, test.offered_as);
    tick();  // read again: passed over, not reported again
    EXPECT_EQ(warnings(),
              std::vector<std::string>{std::string("[ClipboardService] Skipped a copied image (") +
                                       test.offered_as + "): " + test.reason})
        << test.name;
    EXPECT_TRUE(app.os->events().empty()) << test.name;
    EXPECT_EQ(read_file(app.data_folder() / "clipboard.json"), before) << test.name;
    EXPECT_TRUE(image_files().empty()) << test.name;
  }
  // A new copy after them is taken as usual.
  copy_image(solid_png(10, 10, 0x010203));
  EXPECT_EQ(history().size(), 2u);
}

TEST_F(ClipboardImagesTest, DeletingOrClearingRemovesTheFilesAtOnce) {
  copy_image(solid_png(50, 50, 0x000001));
  copy_image(solid_png(50, 50, 0x000002));
  copy_text("a text");
  ASSERT_EQ(image_files().size(), 4u);
  const Json items = history();
  EXPECT_EQ(app.ok("delete_clipboard_item", {{"id", items[1]["id"]}}), true);
  EXPECT_EQ(image_files(),
            (std::set<std::string>{
                items[2]["image"]["file"].get<std::string>(),
                std::string(items[2]["image"]["file"].get<std::string>().substr(0, 64)) +
                    ".thumbnail.png"}));
  app.ok("clear_clipboard_history");
  EXPECT_TRUE(image_files().empty());
  EXPECT_EQ(read_file(app.data_folder() / "clipboard.json"), "[]");
}

TEST_F(ClipboardImagesTest, ADeletedImageStillOnTheClipboardComesBackLikeAText) {
  copy_image(solid_png(20, 20, 0x0000AA));
  app.ok("delete_clipboard_item", {{"id", history()[0]["id"]}});
  tick();
  EXPECT_EQ(history().size(), 1u);
  EXPECT_EQ(image_files().size(), 2u);
}

TEST_F(ClipboardImagesTest, HistoryOffPausesImagesToo) {
  app.ok("update_settings", {{"input", {{"history", false}}}});
  const uint64_t reads = app.os->clipboard_reads();
  copy_image(solid_png(30, 30, 0x123456));
  EXPECT_EQ(app.os->clipboard_reads(), reads);
  app.ok("update_settings", {{"input", {{"history", true}}}});
  tick();  // copied during the pause: passed over
  tick();
  EXPECT_TRUE(history().empty());
  EXPECT_TRUE(image_files().empty());
  copy_image(solid_png(30, 30, 0x654321));
  EXPECT_EQ(history().size(), 1u);
}

TEST_F(ClipboardImagesTest, ASecretCaptionKeepsTheWholeCopyOut) {
  copy_image(solid_png(30, 30, 0x777777), "password=hunter2-correct-horse");
  tick();
  EXPECT_TRUE(history().empty());
  EXPECT_TRUE(image_files().empty());
  EXPECT_EQ(app.ok("get_skipped_captures")["sensitive"], 1);
}

TEST_F(ClipboardImagesTest, RecognisedTextIsKeptSearchedAndAnnounced) {
  app.text_recognizer.answer(400, 300, "Quarterly Report\n\nRevenue up 12%\f");
  copy_image(solid_png(400, 300, 0xFFFFFF));
  copy_image(solid_png(200, 100, 0xEEEEEE));
  app.os->clear_events();

  EXPECT_TRUE(recognize());  // the newest first: no text in it
  EXPECT_TRUE(recognize());
  EXPECT_FALSE(recognize());  // nothing left: the engine lets go of its model
  EXPECT_EQ(app.text_recognizer.recognitions(), 2);
  EXPECT_EQ(app.text_recognizer.releases(), 1);

  const Json items = history();
  EXPECT_EQ(items[0]["image"]["recognizedText"], "");
  EXPECT_EQ(items[1]["image"]["recognizedText"], "Quarterly Report\n\nRevenue up 12%");
  const Json found = history({{"query", "revenue"}, {"category", nullptr}});
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0]["id"], items[1]["id"]);
  EXPECT_EQ(event_names(),
            (std::vector<std::string>{"clipboard:recognized", "clipboard:recognized"}));
  EXPECT_EQ(app.os->events()[1].payload, items[1]);

  // Kept across a restart, and not recognised again.
  app.restart();
  EXPECT_EQ(history(), items);
  EXPECT_FALSE(recognize());
}

TEST_F(ClipboardImagesTest, AScreenshotWhoseTextLooksLikeASecretIsNotKept) {
  app.text_recognizer.answer(
      320, 200,
      "ssh key\n-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjEAAAAA\n-----END OPENSSH "
      "PRIVATE KEY-----");
  copy_text("before");
  copy_image(solid_png(320, 200, 0x101010));
  const std::string id = history()[0]["id"];
  app.os->clear_events();
  EXPECT_TRUE(recognize());

  EXPECT_EQ(history().size(), 1u);
  EXPECT_TRUE(image_files().empty());
  EXPECT_EQ(app.ok("get_skipped_captures")["sensitive"], 1);
  EXPECT_EQ(event_names(), (std::vector<std::string>{"clipboard:removed", "clipboard:skipped"}));
  EXPECT_EQ(app.os->events()[0].payload, (Json{{"ids", {id}}}));
  // Still on the clipboard: neither taken again nor counted again.
  tick();
  tick();
  EXPECT_EQ(history().size(), 1u);
  EXPECT_EQ(app.ok("get_skipped_captures")["sensitive"], 1);

  // With the switch off, such a text is kept like any other.
  app.ok("update_settings", {{"input", {{"sensitiveContent", false}}}});
  app.text_recognizer.answer(321, 200, "password=hunter2-correct-horse");
  copy_image(solid_png(321, 200, 0x101010));
  EXPECT_TRUE(recognize());
  EXPECT_EQ(history()[0]["image"]["recognizedText"], "password=hunter2-correct-horse");
}

TEST_F(ClipboardImagesTest, AnImageIsCopiedBackAsItsPng) {
  const std::string first = solid_png(60, 40, 0xABCDEF);
  copy_image(first);
  copy_image(solid_png(60, 40, 0x000000));
  const Json items = history();
  app.os->clear_events();
  EXPECT_EQ(app.ok("copy_clipboard_image", {{"id", items[1]["id"]}, {"closePanel", false}}),
            nullptr);
  const auto on_clipboard = app.os->clipboard_image();
  ASSERT_TRUE(on_clipboard);
  EXPECT_EQ(on_clipboard->bytes, first);
  EXPECT_EQ(on_clipboard->offered_as, "image/png");
  // The watcher sees it as the same image: its item comes to the top.
  tick();
  const Json after = history();
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(after[0]["id"], items[1]["id"]);
  EXPECT_EQ(image_files().size(), 4u);

  EXPECT_EQ(app.err("copy_clipboard_image", {{"id", "no-such-id"}, {"closePanel", false}}),
            "No image in the clipboard history has that id");
  copy_text("a text");
  EXPECT_EQ(app.err("copy_clipboard_image", {{"id", history()[0]["id"]}, {"closePanel", false}}),
            "No image in the clipboard history has that id");
}

TEST_F(ClipboardImagesTest, StorageTellsWhatTheHistoryHoldsAndMayHold) {
  copy_text("text");
  copy_image(solid_png(50, 50, 0x0A0B0C));
  const Json storage = app.ok("get_clipboard_storage");
  const Json item = history()[0];
  EXPECT_EQ(storage["items"], 2);
  EXPECT_EQ(storage["maxItems"], 500);
  EXPECT_EQ(storage["images"], 1);
  EXPECT_EQ(storage["imageBytes"], item["image"]["bytes"].get<uint64_t>() +
                                       item["image"]["thumbnailBytes"].get<uint64_t>());
  EXPECT_EQ(storage["maxImageBytes"], 256ull * 1024 * 1024);
  EXPECT_EQ(storage["recognizesText"], true);
}

TEST_F(ClipboardImagesTest, AtStartUpStrayFilesGoAndItemsWithoutTheirFileAreDropped) {
  copy_image(solid_png(50, 50, 0x0000F1));
  copy_image(solid_png(50, 50, 0x0000F2));
  const Json items = history();
  const std::string stray(64, 'e');
  write_file(images() / (stray + ".png"), "stray");
  write_file(images() / (stray + ".thumbnail.png"), "stray");
  write_file(images() / (stray + ".png.tmp"), "half");
  write_file(images() / "README.txt", "someone else's");
  std::filesystem::remove(images() / items[1]["image"]["file"].get<std::string>());

  app.restart();
  EXPECT_EQ(app.errors.str(), "[ClipboardService] Dropped 1 image item whose file is missing (" +
                                  items[1]["image"]["file"].get<std::string>() + ")\n");
  const Json now = history();
  ASSERT_EQ(now.size(), 1u);
  EXPECT_EQ(now[0], items[0]);
  EXPECT_EQ(read_file(app.data_folder() / "clipboard.json"), now.dump(2));
  const std::string kept = items[0]["image"]["file"];
  EXPECT_EQ(image_files(),
            (std::set<std::string>{kept, kept.substr(0, 64) + ".thumbnail.png", "README.txt"}));
  // Said once: the next start finds nothing to drop.
  app.restart();
  EXPECT_EQ(app.errors.str(), "");
}

TEST_F(ClipboardImagesTest, AHistoryThatCannotBeReadLeavesTheImageFilesAlone) {
  copy_image(solid_png(50, 50, 0x0000F3));
  write_file(app.data_folder() / "clipboard.json", "[{\"id\": ");
  app.restart();
  EXPECT_TRUE(history().empty());
  EXPECT_EQ(image_files().size(), 2u);
}

TEST_F(ClipboardImagesTest, AnOlderHistoryWithoutImagesLoadsAndIsWrittenAsItWas) {
  const std::string older = R"([
  {
    "id": "0b5c3f3e-6a4d-4c4e-9f0e-2d6f1e7a8b9c",
    "content": "git status",
    "category": "Commands",
    "createdAt": 1765000000000,
    "charCount": 10,
    "preview": "git status"
  }
])";
  write_file(app.data_folder() / "clipboard.json", older);
  app.restart();
  EXPECT_EQ(history().dump(2), older);
  copy_image(solid_png(8, 8, 0x080808));
  const std::string now = read_file(app.data_folder() / "clipboard.json");
  EXPECT_TRUE(now.ends_with(older.substr(1))) << now;
}

}  // namespace
}  // namespace vyn
