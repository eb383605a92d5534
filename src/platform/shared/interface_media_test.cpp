/*
 * Runs serve_media() against real files in a temporary data folder, covering clipboard images,
 * note pictures and the size limit. The fixture writes the same small PNG under several names, so
 * a served picture can be compared byte for byte with `png`. Refused paths are looped over and
 * printed on failure, which tells which one was served.
 */
#include "platform/shared/interface_media.h"

#include <gtest/gtest.h>

#include "support/test_images.h"
#include "support/test_support.h"

namespace vyn::shared {
namespace {

using testing::solid_png;
using testing::TempDir;
using testing::write_file;

class InterfaceMediaTest : public ::testing::Test {
 protected:
  InterfaceMediaTest() {
    // Members are initialised before this body runs, so `folders`, `hash` and `png` are ready. No
    // thumbnail is written, which the fallback test relies on.
    write_file(folders.clipboard_images / (hash + ".png"), png);
    write_file(folders.notes / "attachments" / "note251206-0a1b2c3d.png", png);
    write_file(folders.notes / "pictures" / "cat photo.png", png);
    // SVG markup under a PNG name: the name passes the path rules, so the refusal has to come from
    // the content.
    write_file(folders.notes / "attachments" / "drawing.png",
               "<svg xmlns=\"http://www.w3.org/2000/svg\" onload=\"alert(1)\"/>");
    // Sits one level above both picture folders, where the `..` paths in the tests point.
    write_file(data / "clipboard.json", "[]");
  }

  // Declared before `folders`, whose initialiser takes its path; members are built in declaration
  // order.
  TempDir data;
  MediaFolders folders{data.path() / "clipboard-images", data.path() / "notes"};
  const std::string png = solid_png(4, 4, 0x336699);
  // Sixty-four lower-case hex digits, the shape of a hash in a clipboard file name.
  const std::string hash = std::string(64, 'c');
};

TEST_F(InterfaceMediaTest, ServesTheHistorysImagesAndThumbnailsByTheirHashOnly) {
  auto image = serve_media(folders, "/media/clipboard/" + hash + ".png");
  ASSERT_TRUE(image);
  EXPECT_EQ(image->mime_type, "image/png");
  EXPECT_EQ(image->bytes, png);
  // Pictures carry the policy too, not only HTML documents.
  EXPECT_NE(image->content_security_policy.find("default-src 'none'"), std::string::npos);
  // No thumbnail file: the image itself stands in.
  auto thumbnail = serve_media(folders, "/media/clipboard/" + hash + ".thumbnail.png");
  ASSERT_TRUE(thumbnail);
  EXPECT_EQ(thumbnail->bytes, png);
  // Besides a hash with no file, these try upper-case digits, steps out of the folder, a trailing
  // slash, and a valid name under the wrong prefix.
  for (const std::string& path : std::vector<std::string>{
           "/media/clipboard/" + std::string(64, 'd') + ".png",  // no such file
           "/media/clipboard/" + std::string(64, 'C') + ".png",
           "/media/clipboard/../clipboard.json", "/media/clipboard/%2e%2e/clipboard.json",
           "/media/clipboard/" + hash + ".png/", "/media/" + hash + ".png", "/media/other/x.png",
           "/assets/" + hash + ".png"}) {
    EXPECT_FALSE(serve_media(folders, path)) << path;
  }
}

TEST_F(InterfaceMediaTest, ServesNotePicturesThatStayInsideTheNotesFolder) {
  auto picture = serve_media(folders, "/media/notes/attachments/note251206-0a1b2c3d.png");
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->bytes, png);
  // The file on disk has a space in its name, so this passes only if `%20` is decoded.
  EXPECT_TRUE(serve_media(folders, "/media/notes/pictures/cat%20photo.png"));
  // The list covers plain and escaped dot segments, an empty segment, escaped separators, a drive
  // mark, an escaped NUL, broken escapes, a folder, and a path of nine segments where eight are
  // allowed.
  for (const std::string_view path : {
           "/media/notes/../clipboard.json",
           "/media/notes/%2E%2E/clipboard.json",
           "/media/notes/attachments/../../clipboard.json",
           "/media/notes/./attachments/drawing.png",
           "/media/notes//attachments/note251206-0a1b2c3d.png",
           "/media/notes/attachments%2Fnote251206-0a1b2c3d.png",
           "/media/notes/attachments%5Cnote251206-0a1b2c3d.png",
           "/media/notes/C:%5Cx.png",
           "/media/notes/attachments/note251206-0a1b2c3d.png%00",
           "/media/notes/attachments/%zz.png",
           "/media/notes/attachments/%2",
           "/media/notes/attachments/drawing.png",  // an SVG, whatever its name
           "/media/notes/attachments",              // a folder
           "/media/notes/",
           "/media/notes/a/b/c/d/e/f/g/h/i.png",
       }) {
    EXPECT_FALSE(serve_media(folders, path)) << path;
  }
}

TEST_F(InterfaceMediaTest, APictureLargerThanANoteIsNotServed) {
  std::string large = png;
  // One byte over 16 MiB, 16,777,217 in all. Resizing pads with zeros after the PNG data, so the
  // image signature stays in place and size alone decides.
  large.resize(16 * 1024 * 1024 + 1, '\0');
  write_file(folders.notes / "attachments" / "large.png", large);
  EXPECT_FALSE(serve_media(folders, "/media/notes/attachments/large.png"));
  // Exactly 16,777,216 bytes is still served, so the limit is inclusive.
  large.resize(16 * 1024 * 1024);
  write_file(folders.notes / "attachments" / "large.png", large);
  EXPECT_TRUE(serve_media(folders, "/media/notes/attachments/large.png"));
}

}  // namespace
}  // namespace vyn::shared
