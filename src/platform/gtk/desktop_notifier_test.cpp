// Notifications through the session bus: a fake service, and a real daemon
// (dunst) showing the notice a focus session ends with.
#include "platform/gtk/desktop_notifier.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/desktop_test_support.h"
#include "support/fake_bus_service.h"

namespace vyn::testing {
namespace {

// With nobody owning the service's name the call itself fails, and the bus's error text, which
// names the service, has to reach the caller unchanged enough to recognise.
TEST(DesktopNotifierTest, FailsWithTheBusErrorWhenNoServiceRuns) {
  gtk::DesktopNotifier notifier;
  const Status sent = notifier.notify("Focus Session Completed 🎯", "body");
  ASSERT_FALSE(sent.has_value());
  EXPECT_NE(sent.error().find("org.freedesktop.Notifications"), std::string::npos) << sent.error();
}

TEST(DesktopNotifierTest, SendsTitleAndBodyToTheNotificationService) {
  // The fake answers every method with id 7 as "(u)", the reply type send() insists on; another
  // type would turn the notice into a failure.
  FakeBusService service("org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                         kNotificationsServiceXml,
                         [](const std::string&, GVariant*) { return g_variant_new("(u)", 7u); });
  ASSERT_TRUE(service.serving());
  gtk::DesktopNotifier notifier;
  EXPECT_TRUE(notifier.notify("Focus Session Completed 🎯", "Great job! You completed: \"Write\"")
                  .has_value());
  const auto calls = service.calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].method, "Notify");
  // The surrounding quotes are part of the search, so the title must be a whole argument and not a
  // piece of a longer one.
  EXPECT_NE(calls[0].parameters.find("'Focus Session Completed 🎯'"), std::string::npos)
      << calls[0].parameters;
  EXPECT_NE(calls[0].parameters.find("Great job! You completed: \"Write\""), std::string::npos)
      << calls[0].parameters;
}

// A real notification daemon (dunst) on the test's bus, ended with the test.
class Dunst {
 public:
  // Starts the daemon in a child process with its output discarded. The constructor does not wait
  // for it to come up, so serving() has to succeed before notices are sent.
  Dunst() {
    pid_ = fork();
    if (pid_ == 0) {
      const int null = ::open("/dev/null", O_WRONLY);
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
      execlp("dunst", "dunst", static_cast<char*>(nullptr));
      // Reached only when dunst could not be executed. _exit() leaves without running the exit
      // handlers the child inherited from the test program.
      _exit(127);
    }
    bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  }
  ~Dunst() {
    if (bus_ != nullptr) g_object_unref(bus_);
    // A failed fork() leaves -1 here, and kill(-1, ...) would signal every process this user may
    // signal.
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      // Waiting reaps the child, so the daemon is really gone when the test ends.
      waitpid(pid_, nullptr, 0);
    }
  }

  // Polls until the service's name has an owner, since the daemon claims it some time after it
  // starts. The question goes to the bus itself, and a failed call counts as "not yet".
  bool serving() {
    return pump_until([&] {
      GVariant* owned =
          call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
               "NameHasOwner", g_variant_new("(s)", "org.freedesktop.Notifications"));
      gboolean yes = FALSE;
      if (owned != nullptr) {
        g_variant_get(owned, "(b)", &yes);
        g_variant_unref(owned);
      }
      return yes == TRUE;
    });
  }

  // The notices the daemon showed, as "summary | body": every notice shown
  // is closed first, as only closed ones enter its history.
  std::vector<std::string> shown() {
    if (GVariant* closed = call_dunst("NotificationCloseAll")) g_variant_unref(closed);
    std::vector<std::string> notices;
    GVariant* history = call_dunst("NotificationListHistory");
    // A failed call looks like an empty history, so a polling caller simply tries again.
    if (history == nullptr) return notices;
    GVariantIter* entries = nullptr;
    g_variant_get(history, "(aa{sv})", &entries);
    GVariant* entry = nullptr;
    // Each step hands out a new reference to the entry, released at the end of the loop body.
    while (g_variant_iter_next(entries, "@a{sv}", &entry)) {
      const gchar* summary = "";
      const gchar* body = "";
      // "&s" borrows the text from the entry, so it is copied into the list before the entry is
      // released. A missing key leaves the default set above.
      g_variant_lookup(entry, "summary", "&s", &summary);
      g_variant_lookup(entry, "body", "&s", &body);
      notices.push_back(std::string(summary) + " | " + body);
      g_variant_unref(entry);
    }
    g_variant_iter_free(entries);
    g_variant_unref(history);
    return notices;
  }

 private:
  GVariant* call_dunst(const char* method) {
    return call("org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                "org.dunstproject.cmd0", method, nullptr);
  }
  // Errors are dropped and show only as a null result; otherwise the caller owns the reply. No
  // reply type is demanded, as the methods called here answer differently.
  GVariant* call(const char* name, const char* path, const char* interface, const char* method,
                 GVariant* parameters) {
    return g_dbus_connection_call_sync(bus_, name, path, interface, method, parameters, nullptr,
                                       G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
  }

  pid_t pid_ = -1;
  GDBusConnection* bus_ = nullptr;
};

// The application in this process with its loops running: a focus session
// started from a page ends with a notice on the desktop.
class FocusNoticeTest : public DesktopFixture {
 protected:
  void SetUp() override {
    // Skips before the fixture starts anything, so a machine without dunst does no set-up work.
    if (!on_path("dunst")) GTEST_SKIP() << "dunst is not installed";
    // Set before the base SetUp(), which runs with the choice already made.
    loops = BackgroundLoops::Run;
    DesktopFixture::SetUp();
  }
};

TEST_F(FocusNoticeTest, AFocusSessionEndsWithANoticeFromTheDaemon) {
  // The daemon has to own the service's name before the session starts, or the closing notice
  // could find nobody to show it.
  Dunst daemon;
  ASSERT_TRUE(daemon.serving());
  const Json started = run_in_page(view("main"), R"(
    const task = await window.__VYN__.invoke('create_task', {input: {title: 'Write'}});
    return await window.__VYN__.invoke('start_timer',
                                       {input: {taskId: task.ok.id, duration: 1}});)");
  ASSERT_EQ(started["ok"]["status"], "running") << started.dump();
  std::vector<std::string> shown;
  // Each poll closes what is on screen and reads the history, so the notice is found whether or
  // not it was still showing.
  EXPECT_TRUE(pump_until([&] {
    shown = daemon.shown();
    return !shown.empty();
  }));
  // Comparing the whole list also checks that one session gives exactly one notice.
  EXPECT_EQ(shown, std::vector<std::string>{
                       "Focus Session Completed 🎯 | Great job! You completed: \"Write\""});
}

}  // namespace
}  // namespace vyn::testing
