/*
 * Checks loading, saving and name cleaning on real files in a temporary folder. Identities are
 * compared as whole structs, so a reload that changed the id, name or folder would fail.
 */
#include "services/sync_service/sync_identity.h"

#include <gtest/gtest.h>

#include <sstream>

#include "services/sync_service/day_change.h"
#include "support/test_support.h"

namespace vyn {
namespace {

TEST(SyncIdentityTest, MadeOnceThenKept) {
  testing::TempDir folder;
  const auto file = folder / "sync.json";
  std::ostringstream warnings;
  const SyncIdentity made = load_sync_identity(FileSystem::real(), file, "  laptop  ", warnings);
  EXPECT_TRUE(is_device_id(made.device_id)) << made.device_id;
  EXPECT_EQ(made.device_name, "laptop");
  EXPECT_EQ(made.folder, std::nullopt);
  // The name passed here is ignored, because the file already holds one.
  EXPECT_EQ(load_sync_identity(FileSystem::real(), file, "another name", warnings), made);
  EXPECT_EQ(load_sync_identity(FileSystem::real(), folder / "other.json", "", warnings).device_name,
            "This computer");
  // A missing file is the normal first start, so neither new file brought a warning.
  EXPECT_TRUE(warnings.str().empty()) << warnings.str();

  SyncIdentity moved = made;
  moved.folder = folder / "Sync folder";
  ASSERT_TRUE(save_sync_identity(FileSystem::real(), file, moved).has_value());
  EXPECT_EQ(load_sync_identity(FileSystem::real(), file, "", warnings), moved);
}

TEST(SyncIdentityTest, ADamagedFileIsKeptAsideAndANewIdTaken) {
  testing::TempDir folder;
  const auto file = folder / "sync.json";
  // Each text leaves parse_identity() at another check: not JSON, an id of the wrong form, not an
  // object.
  for (const char* damaged : {"{not json", R"({"deviceId": "NOT-AN-ID"})", "[]"}) {
    testing::write_file(file, damaged);
    std::ostringstream warnings;
    const SyncIdentity identity = load_sync_identity(FileSystem::real(), file, "desk", warnings);
    EXPECT_TRUE(is_device_id(identity.device_id)) << damaged;
    EXPECT_NE(warnings.str().find("[vyn Sync Warning]"), std::string::npos) << damaged;
    // Equal on the second load, so the new identity was written and not just returned.
    EXPECT_EQ(load_sync_identity(FileSystem::real(), file, "desk", warnings), identity) << damaged;
  }
  size_t kept = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    kept += entry.path().filename().string().starts_with("sync.damaged-");
  }
  // One copy for each damaged text: a later copy must not replace an earlier one.
  EXPECT_EQ(kept, 3u);
}

TEST(SyncIdentityTest, NamesAreTrimmedAndKeptShort) {
  EXPECT_EQ(cleaned_device_name("  Work laptop \t"), "Work laptop");
  EXPECT_EQ(cleaned_device_name(" \n "), std::nullopt);
  // Cut at 100 bytes, never inside a character (é is two bytes).
  std::string long_name(99, 'a');
  // 103 bytes in all; the limit of 100 falls between the two bytes of the first é.
  long_name += "\xC3\xA9\xC3\xA9";
  EXPECT_EQ(cleaned_device_name(long_name), std::string(99, 'a'));
}

}  // namespace
}  // namespace vyn
