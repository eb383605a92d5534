// The real program on each compositor, started as a person's session starts
// it (GTK's backend left to vyn, or XWayland in the x11 runs), with another
// program's Wayland window focused:
// - the application actions every desktop can bind show the clipboard
//   panel and the quick note with the keyboard: keys typed go to them (an
//   entry picked with ↓ and Enter reaches wl-paste; a quick note typed and
//   saved with Ctrl+Enter lands in the notes folder);
// - on kwin, whose portal binds the two keys, the keys themselves do the
//   same;
// - one warning line names what to do for the keys on this desktop (on
//   kwin none is needed);
// - it keeps running while XWayland's input devices change;
// - and it exits with status 0.
#include <fcntl.h>
#include <linux/input-event-codes.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "support/compositor_environment.h"
#include "support/loop_wait.h"
#include "support/other_window.h"
#include "support/session_keyboard.h"
#include "support/session_program.h"
#include "support/test_support.h"
// Xlib last: it names macros after common words.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#undef Status

namespace vyn::testing {
namespace {

Compositor compositor() { return CompositorEnvironment::session()->compositor(); }

std::string text_of(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> warning_lines(const std::string& errors, std::string_view kind) {
  std::vector<std::string> lines;
  std::istringstream in(errors);
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("[vyn " + std::string(kind))) lines.push_back(line);
  }
  return lines;
}

// The evdev code of a lower-case letter (US layout).
uint32_t letter_key(char letter) {
  static const std::string_view rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  static const uint32_t first[] = {KEY_Q, KEY_A, KEY_Z};
  for (int row = 0; row < 3; ++row) {
    if (auto at = rows[row].find(letter); at != std::string_view::npos) {
      return first[row] + static_cast<uint32_t>(at);
    }
  }
  return KEY_SPACE;
}

class DesktopAppWaylandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(CompositorEnvironment::session(), nullptr);
    if (std::getenv("GDK_BACKEND") != nullptr) {
      GTEST_SKIP() << "the program is started as a session starts it, choosing GTK's backend "
                      "itself: in the runs where the test program leaves the choice to GTK";
    }
    if (compositor() == Compositor::KWin) {
      auto started = CompositorEnvironment::session()->start_desktop_portal();
      ASSERT_TRUE(started.has_value()) << started.error();
    }
    const pid_t child = fork();
    if (child == 0) {
      setenv("XDG_DATA_HOME", (home.path() / "data").c_str(), 1);
      setenv("XDG_CONFIG_HOME", (home.path() / "config").c_str(), 1);
      setenv("XDG_CACHE_HOME", (home.path() / "cache").c_str(), 1);
      const int fd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
      dup2(fd, STDERR_FILENO);
      execl(VYN_BINARY, VYN_BINARY, static_cast<char*>(nullptr));
      _exit(127);
    }
    vyn = child;
    // The core has started once its store is there; the windows' pages load
    // meanwhile.
    ASSERT_TRUE(pump_until([&] { return std::filesystem::exists(data() / "vyn_store.json"); }, 30))
        << text_of(errors);
    pump_for(2);
  }
  void TearDown() override {
    if (vyn <= 0) return;
    kill(vyn, SIGTERM);
    int status = -1;
    const bool ended = pump_until([&] { return waitpid(vyn, &status, WNOHANG) == vyn; }, 20);
    if (!ended) {
      kill(vyn, SIGKILL);
      waitpid(vyn, nullptr, 0);
    }
    const bool clean = ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    EXPECT_TRUE(clean) << (!ended                ? "did not end"
                           : WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                                                 : "status " + std::to_string(WEXITSTATUS(status)))
                       << "\n"
                       << text_of(errors);
  }
  std::filesystem::path data() const { return home.path() / "data" / "com.vyn.productivity"; }
  // Whether vyn still runs (it is not reaped here: TearDown says how it
  // ended).
  bool running() const {
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(vyn), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == 0;
  }

  // Copies `text` in a Wayland program and waits until vyn recorded it.
  void copy_and_wait(const std::string& text) {
    // It serves the copy until the next one takes the clipboard.
    copies.push_back(std::make_unique<SessionProgram>(
        std::vector<std::string>{"wl-copy", "--foreground", "--type", "text/plain;charset=utf-8"},
        text));
    ASSERT_TRUE(copies.back()->started()) << copies.back()->start_error();
    ASSERT_TRUE(pump_until(
        [&] { return text_of(data() / "clipboard.json").find(text) != std::string::npos; }, 10))
        << text << " was not recorded";
  }
  std::optional<std::string> pasted() {
    SessionProgram paste({"wl-paste", "--no-newline"});
    return paste.finish();
  }
  void run_action(const char* action) {
    SessionProgram run({"gapplication", "action", "com.vyn.productivity", action});
    ASSERT_TRUE(run.finish().has_value()) << action;
    pump_for(1.5);  // shown, focused, drawn
  }
  void type(SessionKeyboard& keyboard, std::string_view text) {
    for (char letter : text) {
      keyboard.press({letter_key(letter)});
      pump_for(0.05);
    }
  }
  // Whether a note holding `text` appeared in the notes folder.
  bool note_saved(const std::string& text) {
    return pump_until(
        [&] {
          std::error_code error;
          for (const auto& entry : std::filesystem::directory_iterator(data() / "notes", error)) {
            if (entry.path().extension() == ".md" &&
                text_of(entry.path()).find(text) != std::string::npos) {
              return true;
            }
          }
          return false;
        },
        10);
  }

  TempDir home;
  const std::filesystem::path errors = home / "stderr.txt";
  pid_t vyn = -1;
  std::vector<std::unique_ptr<SessionProgram>> copies;
};

TEST_F(DesktopAppWaylandTest, TheActionsShowThePanelAndTheQuickNoteWithTheKeyboard) {
  copy_and_wait("first copy");
  copy_and_wait("second copy");
  OtherWindow other(VYN_TEST_WINDOW, "808080", "maximized");
  ASSERT_TRUE(other.shown());
  other.raise();
  SessionKeyboard keyboard(*CompositorEnvironment::session());
  ASSERT_TRUE(keyboard.ready());

  // The panel lists the newest copy first; ↓ then Enter copies the one
  // before it, which only a panel holding the keyboard does.
  run_action("toggle-clipboard-panel");
  keyboard.press({KEY_DOWN});
  pump_for(0.2);
  keyboard.press({KEY_ENTER});
  EXPECT_TRUE(pump_until([&] { return pasted() == std::optional<std::string>("first copy"); }, 5))
      << pasted().value_or("(nothing)") << "\n"
      << text_of(errors);

  other.raise();
  run_action("toggle-quick-note");
  type(keyboard, "typed in the card");
  keyboard.press({KEY_LEFTCTRL, KEY_ENTER});
  EXPECT_TRUE(note_saved("typed in the card")) << text_of(errors);

  // What the person is told to do for the keys here.
  const std::vector<std::string> keys = warning_lines(text_of(errors), "GlobalShortcut");
  const std::vector<std::string> windows = warning_lines(text_of(errors), "Window");
  EXPECT_TRUE(windows.empty()) << windows.front();
  switch (compositor()) {
    case Compositor::KWin:
      EXPECT_TRUE(keys.empty()) << "the portal bound them: " << keys.front();
      break;
    case Compositor::Sway:
      ASSERT_EQ(keys.size(), 1u) << text_of(errors);
      EXPECT_NE(keys[0].find("bindsym Ctrl+Shift+v exec gapplication action com.vyn.productivity "
                             "toggle-clipboard-panel"),
                std::string::npos)
          << keys[0];
      break;
    case Compositor::Mutter:
      ASSERT_EQ(keys.size(), 1u) << text_of(errors);
      EXPECT_NE(keys[0].find("\"Set up the keyboard shortcuts\""), std::string::npos) << keys[0];
      break;
  }
}

TEST_F(DesktopAppWaylandTest, OnKdeTheKeysThemselvesShowThePanelAndTheQuickNote) {
  if (compositor() != Compositor::KWin) {
    GTEST_SKIP() << "only kwin's portal binds keys for programs here (sway and GNOME 43 have "
                    "none): the actions above stand in for them";
  }
  copy_and_wait("older copy");
  copy_and_wait("newer copy");
  OtherWindow other(VYN_TEST_WINDOW, "808080", "maximized");
  ASSERT_TRUE(other.shown());
  other.raise();
  SessionKeyboard keyboard(*CompositorEnvironment::session());
  ASSERT_TRUE(keyboard.ready());

  keyboard.press({KEY_LEFTCTRL, KEY_LEFTSHIFT, KEY_V});
  pump_for(1.5);
  keyboard.press({KEY_DOWN});
  pump_for(0.2);
  keyboard.press({KEY_ENTER});
  EXPECT_TRUE(pump_until([&] { return pasted() == std::optional<std::string>("older copy"); }, 5))
      << pasted().value_or("(nothing)") << "\n"
      << text_of(errors);

  other.raise();
  keyboard.press({KEY_LEFTCTRL, KEY_LEFTSHIFT, KEY_SPACE});
  pump_for(1.5);
  type(keyboard, "from the keys");
  keyboard.press({KEY_LEFTCTRL, KEY_ENTER});
  EXPECT_TRUE(note_saved("from the keys")) << text_of(errors);
}

// XWayland tells its X11 clients of every change to an input device (a
// keyboard or a tablet that comes or goes, a setting changed): here a
// property of each device is set and removed again, from an X11 connection of
// the test's own.
void change_xwayland_devices() {
  Display* display = XOpenDisplay(CompositorEnvironment::session()->x11_display().c_str());
  ASSERT_NE(display, nullptr);
  int devices = 0;
  XIDeviceInfo* info = XIQueryDevice(display, XIAllDevices, &devices);
  ASSERT_NE(info, nullptr);
  const Atom property = XInternAtom(display, "VYN TEST SETTING", False);
  long value = 1;
  for (int i = 0; i < devices; ++i) {
    XIChangeProperty(display, info[i].deviceid, property, XA_INTEGER, 32, PropModeReplace,
                     reinterpret_cast<unsigned char*>(&value), 1);
    XIDeleteProperty(display, info[i].deviceid, property);
  }
  XIFreeDeviceInfo(info);
  XSync(display, False);
  XCloseDisplay(display);
  EXPECT_GT(devices, 0);
}

TEST_F(DesktopAppWaylandTest, XWaylandsInputDevicesChangingLeaveItRunning) {
  copy_and_wait("before the change");
  change_xwayland_devices();
  pump_for(1);
  ASSERT_TRUE(running()) << text_of(errors);
  copy_and_wait("after the change");
}

}  // namespace
}  // namespace vyn::testing
