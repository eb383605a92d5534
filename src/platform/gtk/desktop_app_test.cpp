// The real program, started as a user would start it, on the test's own X
// server and session bus.
#include "platform/gtk/desktop_app.h"

#include <fcntl.h>

#include "support/desktop_test_support.h"
#include "support/x11_keys.h"  // last: Xlib's macros

namespace vyn::testing {
namespace {

pid_t start_vyn(const std::filesystem::path& errors) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int fd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    dup2(fd, STDERR_FILENO);
    execl(VYN_BINARY, VYN_BINARY, static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

// Waits for the process to end; its exit status, or -1 when it did not end
// in time or did not exit normally.
int wait_for_exit(pid_t pid, double seconds) {
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) return -1;
    g_usleep(20'000);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Whether a top-level window titled `title` is on screen.
bool viewable(Display* display, const std::string& title) {
  Window root_return;
  Window parent;
  Window* children = nullptr;
  unsigned int count = 0;
  XQueryTree(display, DefaultRootWindow(display), &root_return, &parent, &children, &count);
  bool found = false;
  for (unsigned int i = 0; i < count && !found; ++i) {
    char* name = nullptr;
    if (XFetchName(display, children[i], &name) && name != nullptr) {
      XWindowAttributes attributes;
      found = title == name && XGetWindowAttributes(display, children[i], &attributes) &&
              attributes.map_state == IsViewable;
      XFree(name);
    }
  }
  if (children != nullptr) XFree(children);
  return found;
}

bool wait_until(const std::function<bool()>& done, double seconds = 20) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    g_usleep(20'000);
  }
  return true;
}

TEST(DesktopAppTest, StartsKeysToggleWindowsOneCopyRunsAndASignalEndsIt) {
  TempDir home;
  setenv("XDG_DATA_HOME", (home.path() / "data").c_str(), 1);
  setenv("XDG_CACHE_HOME", (home.path() / "cache").c_str(), 1);
  const std::filesystem::path errors = home / "stderr.txt";
  const pid_t vyn = start_vyn(errors);
  ASSERT_GT(vyn, 0);
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);

  EXPECT_TRUE(wait_until([&] { return viewable(display, "Vyn"); })) << read_file(errors);
  EXPECT_TRUE(wait_until([&] {
    return std::filesystem::exists(home / "data" / "com.vyn.productivity" / "vyn_store.json");
  }));
  EXPECT_FALSE(viewable(display, "Quick Note"));
  save_screenshot("desktop_app");

  // Ctrl+Shift+Space from anywhere shows the quick note; again hides it.
  press_keys(display, {XK_Control_L, XK_Shift_L, XK_space});
  EXPECT_TRUE(wait_until([&] { return viewable(display, "Quick Note"); })) << read_file(errors);
  press_keys(display, {XK_Control_L, XK_Shift_L, XK_space});
  EXPECT_TRUE(wait_until([&] { return !viewable(display, "Quick Note"); }));

  // A second launch hands over to the first and leaves.
  const pid_t second = start_vyn(errors);
  EXPECT_EQ(wait_for_exit(second, 20), 0);

  kill(vyn, SIGTERM);
  EXPECT_EQ(wait_for_exit(vyn, 20), 0);
  XCloseDisplay(display);
  const std::string written = read_file(errors);
  EXPECT_EQ(written.find("Failed"), std::string::npos) << written;
  EXPECT_EQ(written.find("[vyn"), std::string::npos) << written;
}

}  // namespace
}  // namespace vyn::testing
