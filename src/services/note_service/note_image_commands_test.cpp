/*
 * Runs the picture commands against a headless app and checks the answer, the file on disk and the
 * error given for refused input. The file-name test calls note_attachments directly; the others
 * start from one note that the fixture creates. Expected paths are worked out from the picture's
 * bytes, so an assertion on a path also checks which bytes were hashed.
 */
#include "services/note_service/note_image_commands.h"

#include <gtest/gtest.h>

#include "common/sha256.h"
#include "services/clipboard_service/clipboard_watcher.h"
#include "services/note_service/note_attachments.h"
#include "support/os_test_support.h"
#include "support/test_support.h"

namespace vyn {
namespace {

using testing::base64_of;
using testing::HeadlessApp;
using testing::read_file;
using testing::solid_image;
using testing::solid_png;

// In these cases each run of characters other than ASCII letters, digits and underscores becomes
// one hyphen, with none kept at the ends of the stem: " (" in "My Trip (day 2).md" gives a single
// hyphen and ")" gives nothing. A stem with nothing left becomes "note".
TEST(NoteAttachmentsTest, NamesCarryTheNoteAndTheHash) {
  const std::string png = "picture";
  const std::string hex = sha256_hex(png).substr(0, 8);
  struct Case {
    std::string note;
    std::string name;
  };
  // The last stem is cut from 100 letters to 60, so its whole name has 60 + 1 + 8 + 4 = 73
  // characters.
  const Case cases[] = {
      {"note251206.md", "note251206-" + hex + ".png"},
      {"note251206_2.md", "note251206_2-" + hex + ".png"},
      {"My Trip (day 2).md", "My-Trip-day-2-" + hex + ".png"},
      {"Caf\u00e9 \u2615.md", "Caf-" + hex + ".png"},
      {".hidden.md", "hidden-" + hex + ".png"},
      {"\u65e5\u8a18.md", "note-" + hex + ".png"},
      {std::string(100, 'x') + ".md", std::string(60, 'x') + "-" + hex + ".png"},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(note_attachments::file_name_for(test.note, png), test.name) << test.note;
  }
}

class NoteImageCommandsTest : public ::testing::Test {
 protected:
  NoteImageCommandsTest() { note = app.ok("create_note", {{"input", {{"title", "Trip"}}}}); }

  std::filesystem::path notes_folder() const { return app.data_folder() / "notes"; }
  std::string note_id() const { return note["id"]; }
  // Relies on the name ending in ".md": "note251206.md" has 13 characters and keeps the first 10.
  std::string note_stem() const {
    const std::string name = note["fileName"];
    return name.substr(0, name.size() - 3);
  }

  // Must stay above app: members are built in the order they are declared, so the zone is set
  // before the app starts and before the constructor's body creates the note.
  testing::ScopedTimeZone zone{"UTC0"};  // note file names carry the local date
  HeadlessApp app;
  Json note;
};

TEST_F(NoteImageCommandsTest, ADroppedPictureIsSavedAsPngBesideTheNotes) {
  // A JPEG goes in so that the PNG found on disk proves a conversion took place.
  const std::string jpeg = solid_image(ImageFormat::Jpeg, 120, 80, 0x2255AA);
  const Json answer =
      app.ok("attach_note_image", {{"noteId", note_id()}, {"data", base64_of(jpeg)}});
  const std::string path = answer["path"];
  EXPECT_TRUE(path.starts_with("attachments/" + note_stem() + "-")) << path;
  EXPECT_TRUE(path.ends_with(".png")) << path;
  EXPECT_EQ(answer["width"], 120);
  EXPECT_EQ(answer["height"], 80);
  const std::string saved = read_file(notes_folder() / path);
  EXPECT_EQ(sniff_image_format(saved), ImageFormat::Png);
  // The hash in the name is that of the PNG written, not of the JPEG sent.
  EXPECT_EQ(path, "attachments/" +
                      note_attachments::file_name_for(note["fileName"].get<std::string>(), saved));
  // The same picture again is the same file.
  EXPECT_EQ(app.ok("attach_note_image", {{"noteId", note_id()}, {"data", base64_of(jpeg)}})["path"],
            path);
  // It is no note.
  EXPECT_EQ(app.ok("list_notes").size(), 2u);
}

TEST_F(NoteImageCommandsTest, WhatIsNoPictureOrNoNoteIsRefused) {
  const auto invalid = [](const std::string& text) { return Json{{"InvalidInput", text}}; };
  EXPECT_EQ(app.err("attach_note_image", {{"noteId", note_id()}, {"data", "not base64!"}}),
            invalid("The picture's data is not base64"));
  // This is valid base64, so the refusal comes from the decoded bytes, which match no picture
  // format.
  EXPECT_EQ(app.err("attach_note_image",
                    {{"noteId", note_id()}, {"data", base64_of("<svg onload=\"alert(1)\"/>")}}),
            invalid("Not a picture in a format notes take (PNG, JPEG, GIF, BMP, WebP, TIFF)"));
  // 20,000 × 20,000 is 400 megapixels. The data holds no more than a PNG header, so the size has
  // to be judged from the header alone.
  EXPECT_EQ(
      app.err("attach_note_image", {{"noteId", note_id()},
                                    {"data", base64_of(testing::png_header_only(20'000, 20'000))}}),
      invalid("The picture cannot be read: 20000 \u00d7 20000 pixels is more than 100 megapixels"));
  // The picture is good here, so the unknown note id alone causes the error, which is of kind
  // "Internal" and not "InvalidInput".
  const std::string id = "3f1c0000-0000-4000-8000-00000000000A";
  EXPECT_EQ(app.err("attach_note_image", {{"noteId", id}, {"data", base64_of(solid_png(4, 4, 1))}}),
            (Json{{"Internal", "Note with id '" + id + "' not found"}}));
  EXPECT_FALSE(std::filesystem::exists(
      notes_folder() / "attachments" /
      note_attachments::file_name_for(note["fileName"].get<std::string>(), solid_png(4, 4, 1))));
}

TEST_F(NoteImageCommandsTest, PastingTakesThePictureOnTheClipboard) {
  // Having no picture to paste is an ordinary answer, null, and not an error; the same holds below
  // for a clipboard with only text.
  EXPECT_EQ(app.ok("paste_image_into_note", {{"noteId", note_id()}}), nullptr);
  app.os->set_clipboard("only text");
  EXPECT_EQ(app.ok("paste_image_into_note", {{"noteId", note_id()}}), nullptr);
  const std::string png = solid_png(32, 16, 0x00FF00);
  app.os->set_clipboard_image(png, "image/png");
  const Json answer = app.ok("paste_image_into_note", {{"noteId", note_id()}});
  // A picture that is already PNG is stored byte for byte, without being encoded again.
  EXPECT_EQ(read_file(notes_folder() / answer["path"].get<std::string>()), png);
  EXPECT_EQ(answer["width"], 32);
}

TEST_F(NoteImageCommandsTest, AClipboardItemsPictureCanGoIntoANote) {
  const std::string png = solid_png(64, 64, 0x0F0F0F);
  app.os->set_clipboard_image(png, "image/png");
  // The history is filled by the watcher's tick, so it has to run before the item's id can be
  // asked for.
  clipboard_watch_tick(app.app->context());
  const std::string item = app.ok("get_clipboard_history")[0]["id"];
  const Json answer =
      app.ok("attach_clipboard_image_to_note", {{"noteId", note_id()}, {"itemId", item}});
  EXPECT_EQ(answer["path"],
            "attachments/" + note_stem() + "-" + sha256_hex(png).substr(0, 8) + ".png");
  EXPECT_EQ(read_file(notes_folder() / answer["path"].get<std::string>()), png);
  EXPECT_EQ(app.err("attach_clipboard_image_to_note", {{"noteId", note_id()}, {"itemId", "x"}}),
            (Json{{"InvalidInput", "No image in the clipboard history has that id"}}));
}

}  // namespace
}  // namespace vyn
