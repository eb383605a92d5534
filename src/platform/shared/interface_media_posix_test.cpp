// Links in the notes folder: POSIX only (making links on Windows needs a
// right an ordinary account lacks).
#include <gtest/gtest.h>

#include "platform/shared/interface_media.h"
#include "support/test_images.h"
#include "support/test_support.h"

namespace vyn::shared {
namespace {

using testing::TempDir;
using testing::write_file;

TEST(InterfaceMediaPosixTest, NoPictureIsReachedThroughALink) {
  TempDir data;
  TempDir elsewhere;
  const MediaFolders folders{data / "clipboard-images", data / "notes"};
  const std::string png = testing::solid_png(4, 4, 0x112233);
  write_file(elsewhere / "secret.png", png);
  write_file(folders.notes / "attachments" / "real.png", png);
  std::filesystem::create_directory_symlink(elsewhere.path(), folders.notes / "linked");
  std::filesystem::create_symlink(elsewhere / "secret.png",
                                  folders.notes / "attachments" / "link.png");

  EXPECT_TRUE(serve_media(folders, "/media/notes/attachments/real.png"));
  EXPECT_FALSE(serve_media(folders, "/media/notes/linked/secret.png"));
  EXPECT_FALSE(serve_media(folders, "/media/notes/attachments/link.png"));
}

}  // namespace
}  // namespace vyn::shared
