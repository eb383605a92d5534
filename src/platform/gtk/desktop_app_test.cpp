// The real program, started as a user would start it, on the test's own X
// server and session bus.
#include "platform/gtk/desktop_app.h"

#include <fcntl.h>

#include "support/desktop_test_support.h"
#include "support/fake_bus_service.h"
#include "support/x11_keys.h"  // last: Xlib's macros

namespace vyn::testing {
namespace {

pid_t start_vyn(const std::filesystem::path& errors, const char* option = nullptr) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int fd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    dup2(fd, STDERR_FILENO);
    execl(VYN_BINARY, VYN_BINARY, option, static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

// Ends a program the test started if the test stops early.
struct ProcessGuard {
  pid_t pid;
  ~ProcessGuard() {
    if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
};

// The names of a process's threads.
std::vector<std::string> thread_names(pid_t pid) {
  std::vector<std::string> names;
  std::error_code error;
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    std::string name = read_file(task.path() / "comm");
    while (!name.empty() && name.back() == '\n') name.pop_back();
    names.push_back(name);
  }
  return names;
}

// The attributes of the top-level window titled `title` that is on screen.
std::optional<XWindowAttributes> viewable_window(Display* display, const std::string& title) {
  Window root_return;
  Window parent;
  Window* children = nullptr;
  unsigned int count = 0;
  XQueryTree(display, DefaultRootWindow(display), &root_return, &parent, &children, &count);
  std::optional<XWindowAttributes> found;
  for (unsigned int i = 0; i < count && !found; ++i) {
    char* name = nullptr;
    if (XFetchName(display, children[i], &name) && name != nullptr) {
      XWindowAttributes attributes;
      if (title == name && XGetWindowAttributes(display, children[i], &attributes) &&
          attributes.map_state == IsViewable) {
        found = attributes;
      }
      XFree(name);
    }
  }
  if (children != nullptr) XFree(children);
  return found;
}

bool viewable(Display* display, const std::string& title) {
  return viewable_window(display, title).has_value();
}

// How long the program may take to show what a test waits for, and how often
// the test looks: a start on a loaded machine takes seconds.
constexpr std::chrono::seconds kPatience{20};
constexpr std::chrono::milliseconds kLookEvery{20};

// The program started over a fresh data folder, with an X connection of the
// test's own to look at its windows.
class DesktopAppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("XDG_DATA_HOME", (home.path() / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home.path() / "cache").c_str(), 1);
    display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
  }
  void TearDown() override {
    if (display != nullptr) XCloseDisplay(display);
  }
  void start() {
    vyn.pid = start_vyn(errors);
    ASSERT_GT(vyn.pid, 0);
    ASSERT_TRUE(wait_until([&] { return viewable(display, "Vyn"); }, kPatience, kLookEvery))
        << read_file(errors);
  }

  TempDir home;
  const std::filesystem::path errors = home / "stderr.txt";
  ProcessGuard vyn{-1};
  Display* display = nullptr;
};

TEST_F(DesktopAppTest, StartsKeysToggleWindowsOneCopyRunsAndASignalEndsIt) {
  start();
  EXPECT_TRUE(wait_until(
      [&] {
        return std::filesystem::exists(home / "data" / "com.vyn.productivity" / "vyn_store.json");
      },
      kPatience, kLookEvery));
  EXPECT_FALSE(viewable(display, "Quick Note"));
  save_screenshot("desktop_app");
  // The web engine's memory monitor, a thread that would wake every 5 s for
  // as long as the app runs, is never started.
  for (const std::string& name : thread_names(vyn.pid)) {
    EXPECT_EQ(name.find("PressureMonitor"), std::string::npos) << name;
  }

  // Ctrl+Shift+Space from anywhere shows the quick note; again hides it.
  press_keys(display, {XK_Control_L, XK_Shift_L, XK_space});
  EXPECT_TRUE(wait_until([&] { return viewable(display, "Quick Note"); }, kPatience, kLookEvery))
      << read_file(errors);
  save_screenshot("quick_note");
  press_keys(display, {XK_Control_L, XK_Shift_L, XK_space});
  EXPECT_TRUE(wait_until([&] { return !viewable(display, "Quick Note"); }, kPatience, kLookEvery));

  // A second launch hands over to the first and leaves.
  const pid_t second = start_vyn(errors);
  ProcessGuard second_guard{second};
  EXPECT_EQ(wait_for_exit(second, 20), 0);

  kill(vyn.pid, SIGTERM);
  EXPECT_EQ(wait_for_exit(vyn.pid, 20), 0);
  const std::string written = read_file(errors);
  EXPECT_EQ(written.find("Failed to initialize"), std::string::npos) << written;
  // The test's X server has no tray: one line says so and what to do, and
  // nothing else is reported.
  std::vector<std::string> reports;
  std::istringstream lines(written);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("[vyn") != std::string::npos) reports.push_back(line);
  }
  ASSERT_EQ(reports.size(), 1u) << written;
  EXPECT_TRUE(reports[0].starts_with("[vyn Tray Warning]")) << reports[0];
  EXPECT_NE(reports[0].find("starting vyn again"), std::string::npos) << reports[0];
}

// Started hidden, as the session's autostart entry starts it, the program runs
// in the tray with no window on screen; a later plain launch brings the main
// window up, and a later hidden one leaves it alone.
TEST_F(DesktopAppTest, AHiddenStartShowsNoWindowUntilAsked) {
  vyn.pid = start_vyn(errors, "--hidden");
  ASSERT_GT(vyn.pid, 0);
  ASSERT_TRUE(wait_until(
      [&] {
        return std::filesystem::exists(home / "data" / "com.vyn.productivity" / "vyn_store.json");
      },
      kPatience, kLookEvery))
      << read_file(errors);
  // The windows are built on the turn of the loop before the core starts.
  g_usleep(1'000'000);
  EXPECT_FALSE(viewable(display, "Vyn"));
  EXPECT_EQ(waitpid(vyn.pid, nullptr, WNOHANG), 0) << read_file(errors);

  const pid_t hidden_again = start_vyn(errors, "--hidden");
  ProcessGuard hidden_guard{hidden_again};
  EXPECT_EQ(wait_for_exit(hidden_again, 20), 0);
  g_usleep(500'000);
  EXPECT_FALSE(viewable(display, "Vyn"));

  const pid_t plain = start_vyn(errors);
  ProcessGuard plain_guard{plain};
  EXPECT_EQ(wait_for_exit(plain, 20), 0);
  EXPECT_TRUE(wait_until([&] { return viewable(display, "Vyn"); }, kPatience, kLookEvery))
      << read_file(errors);

  kill(vyn.pid, SIGTERM);
  EXPECT_EQ(wait_for_exit(vyn.pid, 20), 0);
}

// What a newcomer sees from the command line, none of which needs a display.
TEST(CommandLineLaunchTest, VersionUsageAndNoDisplayEachSayOneClearThing) {
  TempDir scratch;
  struct Run {
    int status = -1;
    std::string out, err;
  };
  auto run = [&](std::vector<std::string> args) {
    const auto out = scratch / "out.txt";
    const auto err = scratch / "err.txt";
    const pid_t pid = fork();
    if (pid == 0) {
      // No graphical session at all, and a data folder of the test's own.
      unsetenv("DISPLAY");
      unsetenv("WAYLAND_DISPLAY");
      setenv("XDG_DATA_HOME", (scratch / "data").c_str(), 1);
      const int out_fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int err_fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(out_fd, STDOUT_FILENO);
      dup2(err_fd, STDERR_FILENO);
      std::vector<char*> argv{const_cast<char*>(VYN_BINARY)};
      for (auto& arg : args) argv.push_back(arg.data());
      argv.push_back(nullptr);
      execv(VYN_BINARY, argv.data());
      _exit(127);
    }
    ProcessGuard guard{pid};
    Run result;
    result.status = wait_for_exit(pid, 20);
    result.out = read_file(out);
    result.err = read_file(err);
    return result;
  };

  const Run version = run({"--version"});
  EXPECT_EQ(version.status, 0) << version.err;
  EXPECT_TRUE(version.out.starts_with("vyn ")) << version.out;
  EXPECT_EQ(std::count(version.out.begin(), version.out.end(), '\n'), 1) << version.out;
  EXPECT_EQ(version.err, "");

  const Run help = run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("usage: vyn"), std::string::npos) << help.out;

  for (const auto& args : std::vector<std::vector<std::string>>{{"--verbose"}, {"--port", "1"}}) {
    const Run unknown = run(args);
    EXPECT_EQ(unknown.status, 2) << args[0];
    EXPECT_EQ(unknown.out, "") << args[0];
    EXPECT_NE(unknown.err.find("unknown option '" + args[0] + "'"), std::string::npos)
        << unknown.err;
    EXPECT_NE(unknown.err.find("usage: vyn"), std::string::npos) << unknown.err;
    EXPECT_EQ(unknown.err.find("display"), std::string::npos) << unknown.err;
  }

  for (const auto& args : std::vector<std::vector<std::string>>{{}, {"--hidden"}}) {
    const Run desktop = run(args);
    EXPECT_EQ(desktop.status, 1);
    EXPECT_EQ(std::count(desktop.err.begin(), desktop.err.end(), '\n'), 1) << desktop.err;
    EXPECT_NE(desktop.err.find("no graphical session"), std::string::npos) << desktop.err;
    EXPECT_NE(desktop.err.find("vyn --serve"), std::string::npos) << desktop.err;
    EXPECT_EQ(desktop.err.find("cannot open display"), std::string::npos) << desktop.err;
  }
}

// On a screen scaled by two the windows keep their sizes in logical pixels,
// so they cover twice as many of the screen's pixels each way.
TEST_F(DesktopAppTest, AtScaleTwoTheMainWindowKeepsItsLogicalSize) {
  setenv("GDK_SCALE", "2", 1);
  start();
  unsetenv("GDK_SCALE");
  std::optional<XWindowAttributes> main;
  EXPECT_TRUE(wait_until(
      [&] {
        main = viewable_window(display, "Vyn");
        return main && main->width == 2000 && main->height == 1440;
      },
      kPatience, kLookEvery))
      << (main ? std::to_string(main->width) + "x" + std::to_string(main->height) : "no window");
}

// --- Clipboard history -------------------------------------------------------

// xclip holding the CLIPBOARD selection with the text of `file` until ended.
pid_t offer_with_xclip(const std::filesystem::path& file) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    execlp("xclip", "xclip", "-selection", "clipboard", "-quiet", file.c_str(),
           static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

class ClipboardHistoryTest : public DesktopAppTest {
 protected:
  bool in_history(const std::string& text) {
    return read_file(home / "data" / "com.vyn.productivity" / "clipboard.json").find(text) !=
           std::string::npos;
  }
};

TEST_F(ClipboardHistoryTest, TextCopiedInAnotherProgramEntersTheHistory) {
  if (!on_path("xclip")) GTEST_SKIP() << "xclip is not installed";
  start();
  const std::string text = "copied with xclip " + std::to_string(getpid());
  write_file(home / "copied.txt", text);
  ProcessGuard xclip{offer_with_xclip(home / "copied.txt")};
  ASSERT_GT(xclip.pid, 0);
  EXPECT_TRUE(wait_until([&] { return in_history(text); }, kPatience, kLookEvery))
      << read_file(errors);

  // Ctrl+Shift+V from anywhere brings up the picker over that history.
  press_keys(display, {XK_Control_L, XK_Shift_L, XK_v});
  EXPECT_TRUE(
      wait_until([&] { return viewable(display, "Clipboard History"); }, kPatience, kLookEvery))
      << read_file(errors);
  save_screenshot("clipboard_panel");
}

TEST_F(ClipboardHistoryTest, APasswordManagersSecretStaysOutOfTheHistory) {
  start();
  const std::string secret = "correct horse battery staple";
  {
    PasswordManagerOffer offer(secret, "secret");
    ASSERT_TRUE(offer.owning());
    EXPECT_TRUE(pump_until([&] { return offer.hint_requests() >= 1; }, 20)) << read_file(errors);
    // Copied again: the watcher reads one copy at a time, so once it asks
    // about this one it has finished with the first, without its text.
    PasswordManagerOffer again(secret, "secret");
    EXPECT_TRUE(pump_until([&] { return again.hint_requests() >= 1; }, 20));
    EXPECT_EQ(offer.text_requests(), 0);
  }
  // Text copied after it is taken, so the history is being written.
  const std::string after = "copied after the secret";
  gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), after.c_str(), -1);
  EXPECT_TRUE(pump_until([&] { return in_history(after); }, 20)) << read_file(errors);
  EXPECT_FALSE(in_history(secret));
}

// --- Tray ---------------------------------------------------------------------

GVariant* call(const std::string& name, const char* path, const char* interface, const char* method,
               GVariant* parameters) {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  GVariant* answer =
      g_dbus_connection_call_sync(bus, name.c_str(), path, interface, method, parameters, nullptr,
                                  G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
  g_object_unref(bus);
  return answer;
}

TEST_F(DesktopAppTest, TheTrayTogglesTheMainWindowAndQuitEndsWithStatusZero) {
  FakeBusService watcher("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
                         kStatusNotifierWatcherXml,
                         [](const std::string&, GVariant*) { return nullptr; });
  ASSERT_TRUE(watcher.serving());
  start();
  ASSERT_TRUE(wait_until([&] { return !watcher.calls().empty(); }, kPatience, kLookEvery))
      << read_file(errors);
  // "('org.kde.StatusNotifierItem-PID-1',)"
  std::string item = watcher.calls()[0].parameters;
  item = item.substr(2, item.find('\'', 2) - 2);

  // A left click hides the main window; another shows it.
  GVariant* answer = call(item, "/StatusNotifierItem", "org.kde.StatusNotifierItem", "Activate",
                          g_variant_new("(ii)", 0, 0));
  ASSERT_NE(answer, nullptr);
  g_variant_unref(answer);
  EXPECT_TRUE(wait_until([&] { return !viewable(display, "Vyn"); }, kPatience, kLookEvery));

  GVariant* layout = call(item, "/MenuBar", "com.canonical.dbusmenu", "GetLayout",
                          g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)));
  ASSERT_NE(layout, nullptr);
  const auto entries = menu_entries(layout);
  g_variant_unref(layout);
  std::vector<std::string> labels;
  for (const auto& entry : entries) labels.push_back(entry.second);
  EXPECT_EQ(labels, (std::vector<std::string>{"Show / Hide vyn", "Quick Note (Ctrl+Shift+Space)",
                                              "Show / Hide Mini Timer", "Quit vyn"}));
  auto click = [&](int index) {
    GVariant* clicked = call(
        item, "/MenuBar", "com.canonical.dbusmenu", "Event",
        g_variant_new("(isvu)", entries.at(index).first, "clicked", g_variant_new_int32(0), 0u));
    if (clicked != nullptr) g_variant_unref(clicked);
  };
  click(0);
  EXPECT_TRUE(wait_until([&] { return viewable(display, "Vyn"); }, kPatience, kLookEvery));
  click(2);
  EXPECT_TRUE(wait_until([&] { return viewable(display, "Vyn Timer"); }, kPatience, kLookEvery));
  click(3);
  EXPECT_EQ(wait_for_exit(vyn.pid, 20), 0) << read_file(errors);
}

}  // namespace
}  // namespace vyn::testing
