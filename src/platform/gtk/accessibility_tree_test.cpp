// What the desktop's assistive technology finds in the real program: vyn and
// an accessibility bus (at-spi-bus-launcher, which starts the bus and its
// registry) on the test's own X server and session bus, and a probe written
// with Debian's python3-pyatspi that walks the AT-SPI tree as a screen reader
// does. WebKitGTK exports the web content of each window, so the probe finds
// the main window's document, the task field by its name and the live region,
// starts a focus session by pressing a row's button through AT-SPI and hears
// the region announce it.
// Skips without the launcher, pyatspi or the built interface; every process is
// started and stopped by its pid, every wait bounded.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "common/json.h"
#include "support/desktop_test_support.h"
#include "support/test_support.h"

namespace vyn::testing {
namespace {

constexpr const char* kBusLauncher = "/usr/libexec/at-spi-bus-launcher";
// Debian's interpreter, which python3-pyatspi installs into (a python3
// earlier on PATH may be another one).
constexpr const char* kPython = "/usr/bin/python3";
constexpr const char* kTask = "Write the report";

// Whether a started program may load GTK's accessibility bridge, which the
// desktop tests otherwise keep off.
enum class Bridge { kOff, kOn };

// A program started for the test with its output in `output`, ended with the
// test program.

pid_t start(const std::vector<std::string>& argv, const std::filesystem::path& output,
            Bridge bridge = Bridge::kOff) {
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(127);
    if (bridge == Bridge::kOn) unsetenv("NO_AT_BRIDGE");
    const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    dup2(fd, STDOUT_FILENO);
    dup2(fd, STDERR_FILENO);
    std::vector<char*> args;
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  return pid;
}

// Ends a process the test started, politely first.
struct Stopper {
  pid_t pid = -1;
  ~Stopper() {
    if (pid <= 0 || waitpid(pid, nullptr, WNOHANG) != 0) return;
    kill(pid, SIGTERM);
    if (wait_for_exit(pid, 10) == -1 && waitpid(pid, nullptr, WNOHANG) == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
};

bool python_has_pyatspi(const std::filesystem::path& output) {
  const pid_t pid = start({kPython, "-c", "import pyatspi"}, output);
  return pid > 0 && wait_for_exit(pid, 30) == 0;
}

bool bus_name_owned(const char* name) {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (bus == nullptr) return false;
  GVariant* answer = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
      g_variant_new("(s)", name), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr,
      nullptr);
  g_object_unref(bus);
  if (answer == nullptr) return false;
  gboolean owned = FALSE;
  g_variant_get(answer, "(b)", &owned);
  g_variant_unref(answer);
  return owned;
}

TEST(AccessibilityTreeTest, AScreenReaderFindsTheDocumentTheTaskFieldAndHearsTheTimer) {
  if (!interface_built()) GTEST_SKIP() << "the interface is not built into this program";
  if (access(kBusLauncher, X_OK) != 0) GTEST_SKIP() << "at-spi2-core is not installed";
  TempDir home;
  const auto log = home / "programs.txt";
  if (!python_has_pyatspi(log)) GTEST_SKIP() << "python3-pyatspi is not installed";

  // One task without a day, shown whatever the date.
  const auto data = home / "data";
  std::filesystem::create_directories(data / "com.vyn.productivity");
  write_file(data / "com.vyn.productivity" / "vyn_store.json",
             R"({"tasks": [{"id": "00000000-0000-4000-8000-000000000001", "title": ")" +
                 std::string(kTask) + R"(",
    "scheduledTime": null, "scheduledDate": null, "duration": 1500, "createdAt": 1,
    "completedAt": null, "status": "pending"}],
  "activeTaskId": null, "timerState": null, "floatingWindowPosition": null, "lastSaved": 0})");
  setenv("XDG_DATA_HOME", data.c_str(), 1);
  setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);

  Stopper launcher{start({kBusLauncher, "--launch-immediately"}, log)};
  ASSERT_GT(launcher.pid, 0);
  ASSERT_TRUE(pump_until([] { return bus_name_owned("org.a11y.Bus"); }, 20)) << read_file(log);

  Stopper vyn{start({VYN_BINARY}, log, Bridge::kOn)};
  ASSERT_GT(vyn.pid, 0);

  const auto answer = home / "probe.json";
  const pid_t probe = start({kPython, VYN_ATSPI_PROBE, kTask, "60"}, answer);
  Stopper probe_stopper{probe};
  ASSERT_EQ(wait_for_exit(probe, 90), 0) << read_file(answer) << read_file(log);

  const Json found = Json::parse(read_file(answer), nullptr, false);
  ASSERT_TRUE(found.is_object()) << read_file(answer);
  EXPECT_EQ(found["document"], "vyn");
  EXPECT_EQ(found["taskField"], "entry");
  EXPECT_EQ(found["liveRegion"], (Json{{"role", "status bar"}, {"live", "polite"}}));
  EXPECT_EQ(found["announced"], std::string("Focus session started: ") + kTask + ", 25 minutes");
  EXPECT_TRUE(found["timer"].get<std::string>().starts_with("2")) << found["timer"];
}

}  // namespace
}  // namespace vyn::testing
