#include "models/clipboard/preview.h"

#include <gtest/gtest.h>

#include <string>

namespace vyn {
namespace {

struct Case {
  // Shown when a case fails, since the texts themselves can be long.
  std::string name;
  std::string text;
  std::string expected;
};

TEST(MakePreviewTest, FirstLineTrimmedAndCut) {
  // Well past the limit; its preview is 143 bytes, as the dots are added after the cut.
  const std::string ascii_200(200, 'x');
  // "é" is two bytes; placed so that its second byte is byte 140.
  const std::string accent_at_140 = std::string(139, 'a') + "é" + "tail";
  // A four-byte emoji covering bytes 138 to 141.
  const std::string emoji_over_140 = std::string(138, 'a') + "😀" + "tail";
  // In the case with a line feed at the cut, 139 letters are followed by the line feed as byte
  // 140. It becomes a space and is kept, hence " ..." at the end. The case of 140 bytes in all is
  // 70 + 1 + 69, which just fits and gets no dots.
  const Case cases[] = {
      {"short text", "hello world", "hello world"},
      {"first line only", "line one\nline two", "line one"},
      {"CR LF line end", "line one\r\nline two", "line one"},
      {"lone CR is not a line end", "one\rtwo", "one\rtwo"},
      {"trimmed line", "  \tpadded  \nnext", "padded"},
      {"long first line", ascii_200, std::string(140, 'x') + "..."},
      {"exactly 140 bytes", std::string(140, 'y'), std::string(140, 'y')},
      {"141 bytes", std::string(141, 'y'), std::string(140, 'y') + "..."},
      {"long first line of many", ascii_200 + "\nshort", std::string(140, 'x') + "..."},
      {"two-byte character at byte 140", accent_at_140, std::string(139, 'a') + "..."},
      {"emoji across byte 140", emoji_over_140, std::string(138, 'a') + "..."},
      {"blank first line flattens", "\n\n  alpha\nbeta", "alpha beta"},
      {"blank first line keeps CR", "\r\nalpha\r\nbeta", "alpha\r beta"},
      {"blank first line, long rest", "\n" + ascii_200 + "\n" + ascii_200,
       std::string(140, 'x') + "..."},
      {"blank first line, line feed at the cut", "\n" + std::string(139, 'z') + "\nmore",
       std::string(139, 'z') + " ..."},
      {"blank first line, 140 bytes in all",
       "\n" + std::string(70, 'p') + "\n" + std::string(69, 'q'),
       std::string(70, 'p') + " " + std::string(69, 'q')},
      {"only white space", " \n \t\n ", ""},
      {"empty", "", ""},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(make_preview(test.text), test.expected) << test.name;
  }
}

TEST(ImagePreviewTest, SizeAndKindThenTheCaptionsFirstLine) {
  EXPECT_EQ(make_image_preview(1920, 1080, ""), "1920 \u00d7 1080 PNG");
  EXPECT_EQ(make_image_preview(1920, 1080, " \n "), "1920 \u00d7 1080 PNG");
  EXPECT_EQ(make_image_preview(64, 48, "  A lighthouse\nat dusk"),
            "64 \u00d7 48 PNG \u00b7 A lighthouse");
}

}  // namespace
}  // namespace vyn
