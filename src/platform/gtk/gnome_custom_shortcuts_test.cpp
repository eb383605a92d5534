// GNOME's custom keyboard shortcuts, written through GSettings with GNOME's
// own schemas into a key file of the test's own (GSettings' keyfile
// backend), never into the settings of whoever runs the tests.
#include "platform/gtk/gnome_custom_shortcuts.h"

#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gsettingsbackend.h>
#include <gtest/gtest.h>

#include "support/test_support.h"

namespace vyn::testing {
namespace {

using gtk::GnomeCustomShortcuts;

constexpr const char* kList = "org/gnome/settings-daemon/plugins/media-keys";
constexpr const char* kEntries = "org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/";
const std::string kMine = std::string("/") + kEntries + "custom0/";
const std::string kQuickNote = std::string("/") + kEntries + "vyn-quick-note/";
const std::string kPanel = std::string("/") + kEntries + "vyn-clipboard-panel/";

class GnomeCustomShortcutsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!GnomeCustomShortcuts::available()) {
      if (std::getenv("CI") != nullptr) FAIL() << "gnome-settings-daemon-common is not installed";
      GTEST_SKIP() << "GNOME's settings daemon's schemas are not installed";
    }
    // The person's own shortcut, as GNOME's Settings writes it.
    write_file(file, std::string("[") + kList + "]\ncustom-keybindings=['" + kMine + "']\n\n[" +
                         kEntries +
                         "custom0]\nname='Terminal'\ncommand='gnome-terminal'\n"
                         "binding='<Super>t'\n");
  }

  // What a fresh reader of the file finds (the written file, not a cache).
  GKeyFile* saved() {
    GKeyFile* keys = g_key_file_new();
    EXPECT_TRUE(g_key_file_load_from_file(keys, file.c_str(), G_KEY_FILE_NONE, nullptr));
    return keys;
  }
  std::string value(const std::string& group, const char* key) {
    GKeyFile* keys = saved();
    gchar* text = g_key_file_get_value(keys, group.c_str(), key, nullptr);
    std::string found = text != nullptr ? text : "(none)";
    g_free(text);
    g_key_file_free(keys);
    return found;
  }
  std::string list() { return value(kList, "custom-keybindings"); }
  std::string entry(const std::string& path, const char* key) {
    return value(path.substr(1, path.size() - 2), key);
  }

  // A backend over the file, the way the session's settings would be.
  GnomeCustomShortcuts shortcuts(const char* root = "/") {
    backends.push_back(g_keyfile_settings_backend_new(file.c_str(), root, nullptr));
    return GnomeCustomShortcuts(backends.back());
  }
  void TearDown() override {
    for (GSettingsBackend* backend : backends) g_object_unref(backend);
  }

  TempDir folder;
  const std::filesystem::path file = folder / "keyfile";
  std::vector<GSettingsBackend*> backends;
};

TEST_F(GnomeCustomShortcutsTest, AddsExactlyTheTwoAndRemovesExactlyThem) {
  {
    GnomeCustomShortcuts gnome = shortcuts();
    EXPECT_EQ(gnome.added(), Outcome<bool>(false));
    ASSERT_TRUE(gnome.add().has_value());
    EXPECT_EQ(gnome.added(), Outcome<bool>(true));
    // Twice is once.
    ASSERT_TRUE(gnome.add().has_value());
  }
  EXPECT_EQ(list(), "['" + kMine + "', '" + kQuickNote + "', '" + kPanel + "']");
  EXPECT_EQ(entry(kQuickNote, "command"),
            "'gapplication action com.vyn.productivity toggle-quick-note'");
  EXPECT_EQ(entry(kQuickNote, "binding"), "'<Control><Shift>space'");
  EXPECT_EQ(entry(kPanel, "command"),
            "'gapplication action com.vyn.productivity toggle-clipboard-panel'");
  EXPECT_EQ(entry(kPanel, "binding"), "'<Control><Shift>v'");
  EXPECT_EQ(entry(kPanel, "name"), "'vyn: clipboard history'");
  EXPECT_EQ(entry(kMine, "binding"), "'<Super>t'");

  {
    GnomeCustomShortcuts gnome = shortcuts();
    ASSERT_TRUE(gnome.remove().has_value());
    EXPECT_EQ(gnome.added(), Outcome<bool>(false));
  }
  EXPECT_EQ(list(), "['" + kMine + "']");
  for (const char* key : {"name", "command", "binding"}) {
    EXPECT_EQ(entry(kQuickNote, key), "(none)") << key;
    EXPECT_EQ(entry(kPanel, key), "(none)") << key;
    EXPECT_NE(entry(kMine, key), "(none)") << key;
  }
}

TEST_F(GnomeCustomShortcutsTest, KeysThePersonChangedInGnomeStayAndGoWithRemoval) {
  {
    GnomeCustomShortcuts gnome = shortcuts();
    ASSERT_TRUE(gnome.add().has_value());
  }
  // In GNOME's Settings the person gave the quick note other keys and
  // removed the clipboard's shortcut.
  {
    GKeyFile* keys = saved();
    g_key_file_set_value(keys, (std::string(kEntries) + "vyn-quick-note").c_str(), "binding",
                         "'<Super>n'");
    g_key_file_set_value(keys, kList, "custom-keybindings",
                         ("['" + kMine + "', '" + kQuickNote + "']").c_str());
    ASSERT_TRUE(g_key_file_save_to_file(keys, file.c_str(), nullptr));
    g_key_file_free(keys);
  }
  {
    GnomeCustomShortcuts gnome = shortcuts();
    EXPECT_EQ(gnome.added(), Outcome<bool>(false)) << "one of the two is gone";
    ASSERT_TRUE(gnome.add().has_value());
  }
  EXPECT_EQ(list(), "['" + kMine + "', '" + kQuickNote + "', '" + kPanel + "']");
  EXPECT_EQ(entry(kQuickNote, "binding"), "'<Super>n'") << "the person's choice stays";
  {
    GnomeCustomShortcuts gnome = shortcuts();
    ASSERT_TRUE(gnome.remove().has_value());
  }
  EXPECT_EQ(list(), "['" + kMine + "']");
  EXPECT_EQ(entry(kQuickNote, "binding"), "(none)");
}

TEST_F(GnomeCustomShortcutsTest, SettingsThatCannotBeWrittenChangeNothing) {
  // Keys outside a key file backend's root cannot be written, as keys an
  // administrator locked cannot.
  GnomeCustomShortcuts gnome = shortcuts("/org/gnome/desktop/");
  const auto added = gnome.add();
  ASSERT_FALSE(added.has_value());
  EXPECT_NE(added.error().find("locked"), std::string::npos) << added.error();
  EXPECT_EQ(list(), "['" + kMine + "']");
  EXPECT_EQ(entry(kQuickNote, "binding"), "(none)");
}

}  // namespace
}  // namespace vyn::testing
