/*
 * Checks the autostart functions against real files in temporary folders and against a changed
 * process environment. ScopedEnvironment swaps a variable for one block and puts it back, so the
 * cases don't leak into each other. The tests go from the entry's path through a write, read and
 * remove cycle to disabled or unreadable entries, and end with the command line chosen for a given
 * PATH.
 */
#include "platform/gtk/xdg_autostart.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "support/test_support.h"

namespace vyn::gtk {
namespace {

// Sets an environment variable for the life of the object.
class ScopedEnvironment {
 public:
  // Keeps the name pointer without copying the text, so the name must outlive the object; the
  // tests pass literals. A null value unsets the variable.
  ScopedEnvironment(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnvironment() {
    // An empty old_ means the variable was not set before, which differs from being set to empty
    // text, so it is unset again.
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(XdgAutostartTest, TheEntryLivesInTheConfigurationFolder) {
  {
    ScopedEnvironment config("XDG_CONFIG_HOME", "/tmp/config-home");
    EXPECT_EQ(autostart_entry_path(), "/tmp/config-home/autostart/com.vyn.productivity.desktop");
  }
  {
    // The relative value is skipped and HOME decides, which is why both variables are pinned here.
    ScopedEnvironment config("XDG_CONFIG_HOME", "relative/not/used");
    ScopedEnvironment home("HOME", "/home/someone");
    EXPECT_EQ(autostart_entry_path(),
              "/home/someone/.config/autostart/com.vyn.productivity.desktop");
  }
  {
    ScopedEnvironment config("XDG_CONFIG_HOME", nullptr);
    ScopedEnvironment home("HOME", nullptr);
    EXPECT_EQ(autostart_entry_path(), std::nullopt);
  }
}

TEST(XdgAutostartTest, WritesReadsAndRemovesTheEntry) {
  testing::TempDir config;
  const auto entry = config / "autostart" / "com.vyn.productivity.desktop";
  // Neither the file nor its autostart folder exists yet, and both cases read as Off.
  EXPECT_EQ(read_autostart(entry), LoginStart::Off);
  // Removing what is not there is no failure.
  EXPECT_TRUE(write_autostart(entry, LoginStart::Off, "vyn --hidden"));

  ASSERT_TRUE(write_autostart(entry, LoginStart::On, "vyn --hidden"));
  const std::string text = testing::read_file(entry);
  EXPECT_TRUE(text.starts_with("[Desktop Entry]\n")) << text;
  EXPECT_NE(text.find("\nType=Application\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nExec=vyn --hidden\n"), std::string::npos) << text;
  EXPECT_EQ(read_autostart(entry), LoginStart::On);
  struct stat info {};
  ASSERT_EQ(::stat(entry.parent_path().c_str(), &info), 0);
  // The folder was made by the write above, so its mode shows what write_autostart asks for.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  // Written again, the entry is replaced, not appended to.
  ASSERT_TRUE(write_autostart(entry, LoginStart::On, "vyn --hidden"));
  EXPECT_EQ(testing::read_file(entry), text);

  ASSERT_TRUE(write_autostart(entry, LoginStart::Off, "vyn --hidden"));
  EXPECT_FALSE(std::filesystem::exists(entry));
  EXPECT_EQ(read_autostart(entry), LoginStart::Off);
}

TEST(XdgAutostartTest, AnEntryTheDesktopDisabledOrCannotReadStartsNothing) {
  testing::TempDir config;
  const auto entry = config / "com.vyn.productivity.desktop";
  struct Case {
    std::string text;
    LoginStart start;
  };
  // The first case has neither flag and must be On, which pins the default for an absent key. Each
  // flag then appears with both of its values, and the remaining texts lack the needed group.
  const std::vector<Case> cases = {
      {"[Desktop Entry]\nType=Application\nExec=vyn --hidden\n", LoginStart::On},
      {"[Desktop Entry]\nExec=vyn --hidden\nHidden=true\n", LoginStart::Off},
      {"[Desktop Entry]\nExec=vyn --hidden\nHidden=false\n", LoginStart::On},
      {"[Desktop Entry]\nExec=vyn --hidden\nX-GNOME-Autostart-enabled=false\n", LoginStart::Off},
      {"[Desktop Entry]\nExec=vyn --hidden\nX-GNOME-Autostart-enabled=true\n", LoginStart::On},
      {"not a desktop entry at all", LoginStart::Off},
      {"[Other Group]\nExec=vyn\n", LoginStart::Off},
      {"", LoginStart::Off},
  };
  for (const Case& test : cases) {
    testing::write_file(entry, test.text);
    EXPECT_EQ(read_autostart(entry), test.start) << test.text;
  }
  // A folder in the entry's place cannot be read, nor replaced.
  std::filesystem::remove(entry);
  // The inner folder matters: removing an empty folder would succeed, while one with content makes
  // the Off write fail as well.
  std::filesystem::create_directories(entry / "inside");
  EXPECT_FALSE(read_autostart(entry).has_value());
  EXPECT_FALSE(write_autostart(entry, LoginStart::On, "vyn --hidden").has_value());
  EXPECT_FALSE(write_autostart(entry, LoginStart::Off, "vyn --hidden").has_value());
  // Nor can an entry go where a file stands in for the folder.
  testing::write_file(config / "file", "x");
  // The parent path exists but is a regular file, so making the folder fails before any text is
  // written.
  EXPECT_FALSE(
      write_autostart(config / "file" / "entry.desktop", LoginStart::On, "vyn").has_value());
}

TEST(XdgAutostartTest, TheCommandStartsThisCopyHidden) {
  testing::TempDir bin;
  const auto program = bin / "vyn";
  testing::write_file(program, "#!/bin/sh\n");
  // The PATH search accepts executable files only, so without this permission the copy would not
  // be found.
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  {
    // This copy is the one on PATH: the plain name.
    ScopedEnvironment path("PATH", bin.path().c_str());
    EXPECT_EQ(autostart_command(program), "vyn --hidden");
  }
  {
    // With no vyn on PATH the full path is used. The first expectation holds as long as the
    // temporary path has no reserved character or percent sign.
    ScopedEnvironment path("PATH", "/nonexistent");
    EXPECT_EQ(autostart_command(program), program.string() + " --hidden");
    EXPECT_EQ(autostart_command("/opt/My Apps/vyn"), "\"/opt/My Apps/vyn\" --hidden");
    // The dollar sign brings the quotes and gets a backslash, and the percent sign is doubled.
    EXPECT_EQ(autostart_command("/opt/a$b%c/vyn"), "\"/opt/a\\$b%%c/vyn\" --hidden");
  }
}

}  // namespace
}  // namespace vyn::gtk
