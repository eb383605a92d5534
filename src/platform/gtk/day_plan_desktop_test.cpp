// The day plan on the real desktop services: reminders through a
// notification service on the test's private bus (one that records Notify
// and answers with ActionInvoked, as a user's click makes a real one do), and
// the focus session on the tray's StatusNotifierItem as a panel reads it.
#include <gtest/gtest.h>

#include "app/day_plan_tick.h"
#include "platform/headless/headless_platform.h"
#include "support/desktop_test_support.h"
#include "support/fake_bus_service.h"
#include "support/os_test_support.h"

namespace vyn::testing {
namespace {

// A notification service that numbers its notices from 1.
class NotificationService {
 public:
  // The handler answers without looking at the method name or its arguments, and the pre-increment
  // makes the first answer 1. That is why the tests can name a notice by its place in calls():
  // calls()[0] is notice 1, calls()[1] is notice 2.
  NotificationService()
      : service_("org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                 kNotificationsServiceXml, [this](const std::string&, GVariant*) {
                   return g_variant_new("(u)", ++last_id_);
                 }) {}
  bool serving() const { return service_.serving(); }
  std::vector<FakeBusService::Call> calls() { return service_.calls(); }
  // The user clicks `action` on notice `id`.
  void click(guint32 id, const char* action) {
    service_.emit("org.freedesktop.Notifications", "ActionInvoked",
                  g_variant_new("(us)", id, action));
  }
  // The second value is the reason for closing; in the desktop notification specification 2 means
  // the user dismissed the notice.
  void close(guint32 id) {
    service_.emit("org.freedesktop.Notifications", "NotificationClosed",
                  g_variant_new("(uu)", id, 2u));
  }

 private:
  // Declared before service_, whose handler increments it: members are built in this order and
  // destroyed in reverse, so the counter exists for as long as the service can call the handler.
  std::atomic<guint32> last_id_ = 0;
  FakeBusService service_;
};

// Sends the same notice twice, giving ids 1 and 2, with both callbacks appending to one vector. An
// answer from the wrong notice, or a second answer from the right one, would therefore show up in
// it.
TEST(DesktopNotifierActionsTest, TheButtonsGoOutAndTheChoiceComesBackOnTheLoop) {
  NotificationService service;
  ASSERT_TRUE(service.serving());
  gtk::DesktopNotifier notifier;
  std::vector<std::string> answers;
  const Notice notice{"Starting now: Write",
                      "14:30 · 45 min",
                      {{"start_focus", "Start focus"}, {"snooze", "Snooze 10 min"}}};
  ASSERT_TRUE(
      notifier.notify_with_actions(notice, [&](std::string_view key) { answers.emplace_back(key); })
          .has_value());
  ASSERT_TRUE(
      notifier.notify_with_actions(notice, [&](std::string_view key) { answers.emplace_back(key); })
          .has_value());
  const auto calls = service.calls();
  ASSERT_EQ(calls.size(), 2u);
  // Actions travel as one flat list of key and label pairs. The notifier puts its own 'default'
  // pair ahead of the two the notice carries.
  EXPECT_NE(calls[0].parameters.find(
                "['default', 'Open vyn', 'start_focus', 'Start focus', 'snooze', 'Snooze 10 min']"),
            std::string::npos)
      << calls[0].parameters;

  service.close(1);  // dismissed: its answer is forgotten
  // Sent before the click on notice 2, so if the dismissed notice still had its callback, "snooze"
  // would be in the vector as well.
  service.click(1, "snooze");
  service.click(2, "start_focus");
  ASSERT_TRUE(pump_until([&] { return !answers.empty(); }));
  // The wait above ends at the first answer; turning the loop a little longer lets an unwanted one
  // arrive before the exact comparison.
  pump_for(0.2);
  EXPECT_EQ(answers, std::vector<std::string>{"start_focus"});
  service.click(2, "snooze");  // answered already
  pump_for(0.2);
  EXPECT_EQ(answers.size(), 1u);
}

// 2027-01-05 14:30 in a zone two hours ahead of UTC.
constexpr uint64_t kHalfPastTwo = 1'799'100'000'000 + (14 * 60 + 30) * 60'000;

// The application on the desktop with a clock the test moves; its loops are
// ticked by hand off the event-loop thread, as the timer loop's thread would.
class DayPlanDesktopTest : public DesktopFixture {
 protected:
  // The clock and the watcher are in place before the base SetUp runs, so what it brings up finds
  // both from the start.
  void SetUp() override {
    manual_clock.set(kHalfPastTwo);
    clock = &manual_clock;
    if (with_watcher) {
      watcher = std::make_unique<FakeBusService>(
          gtk::kWatcherName, "/StatusNotifierWatcher", kStatusNotifierWatcherXml,
          [](const std::string&, GVariant*) { return nullptr; });
      ASSERT_TRUE(watcher->serving());
    }
    DesktopFixture::SetUp();
  }
  // The reverse of SetUp: the watcher stays on the bus until the base fixture has been torn down.
  void TearDown() override {
    DesktopFixture::TearDown();
    watcher.reset();
  }

  // A command may wait for the event loop, so it is dispatched off that thread, where waiting does
  // not stop the loop it depends on.
  Json command(const std::string& name, const Json& args = Json::object()) {
    return off_main(
        [&] { return session->application()->dispatcher().dispatch(name, args).value.tree(); });
  }
  void tick() {
    off_main([&] { return day_plan_tick(session->application()->context()).counting; });
  }

  // POSIX zone strings count hours west of UTC, so "-2" is two hours ahead. Midnight there on 5
  // January is 1'799'100'000'000 ms, and 14:30 adds 870 minutes, or 52'200'000 ms.
  ScopedTimeZone zone{"XYZ-2"};
  ManualClock manual_clock;
  // Read once in SetUp, so a derived fixture must set it before calling that.
  bool with_watcher = false;
  std::unique_ptr<FakeBusService> watcher;
};

TEST_F(DayPlanDesktopTest, StartFocusOnTheReminderStartsTheSession) {
  NotificationService service;
  ASSERT_TRUE(service.serving());
  // The scheduled time equals the clock's local time, so the first tick finds the task due. It
  // gives no duration, and the notice and the session below both use 25 minutes.
  const Json task = command(
      "create_task",
      {{"input",
        {{"title", "Write report"}, {"scheduledTime", "14:30"}, {"scheduledDate", "2027-01-05"}}}});
  tick();
  const auto calls = service.calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_NE(calls[0].parameters.find("'Starting now: Write report', '14:30 · 25 min'"),
            std::string::npos)
      << calls[0].parameters;

  service.click(1, "start_focus");
  Json timer;
  // The click comes back over the bus at no fixed moment, so each look ticks again before it reads
  // the state. The last state read stays in `timer` for the checks that follow.
  EXPECT_TRUE(pump_until([&] {
    tick();
    timer = command("get_timer_state");
    return timer["status"] == "running";
  }));
  EXPECT_EQ(timer["activeTaskId"], task["id"]);
  EXPECT_EQ(timer["duration"], 1500);
}

class TrayCountdownDesktopTest : public DayPlanDesktopTest {
 protected:
  void SetUp() override {
    with_watcher = true;
    DayPlanDesktopTest::SetUp();
  }
  std::string item_name() { return session->desktop().tray().bus_name(); }
  std::string property(const char* name) {
    GVariant* answer =
        call_on_bus(item_name().c_str(), gtk::kItemPath, "org.freedesktop.DBus.Properties", "Get",
                    g_variant_new("(ss)", "org.kde.StatusNotifierItem", name));
    // A text no property holds, so a failed call cannot pass for the empty title or tooltip that
    // the test expects when idle.
    if (answer == nullptr) return "(no answer)";
    GVariant* boxed = nullptr;
    g_variant_get(answer, "(v)", &boxed);
    std::string text;
    if (g_variant_is_of_type(boxed, G_VARIANT_TYPE_STRING)) {
      text = g_variant_get_string(boxed, nullptr);
    } else {  // the tooltip: (icon, pixmaps, title, description)
      const gchar* title = nullptr;
      // "&s" lends a pointer into `boxed` instead of copying, so the text must be in the
      // std::string before `boxed` is released.
      g_variant_get_child(boxed, 2, "&s", &title);
      text = title;
    }
    g_variant_unref(boxed);
    g_variant_unref(answer);
    return text;
  }
  // Asks for the whole tree: parent 0 is the root and depth -1 sets no limit. A failed call gives
  // an empty list, which lets a test poll until the menu is there.
  std::vector<std::pair<int, std::string>> menu() {
    GVariant* layout =
        call_on_bus(item_name().c_str(), gtk::kMenuPath, "com.canonical.dbusmenu", "GetLayout",
                    g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)));
    if (layout == nullptr) return {};
    auto items = menu_entries(layout);
    g_variant_unref(layout);
    return items;
  }
  std::vector<std::string> labels() {
    std::vector<std::string> names;
    for (const auto& [id, label] : menu()) names.push_back(label);
    return names;
  }
  // Reads the menu afresh to find the id, since the items change with the session. A label that is
  // not there sends nothing, and the caller's next wait then fails.
  void click(const std::string& label) {
    for (const auto& [id, item] : menu()) {
      if (item != label) continue;
      GVariant* clicked =
          call_on_bus(item_name().c_str(), gtk::kMenuPath, "com.canonical.dbusmenu", "Event",
                      g_variant_new("(isvu)", id, "clicked", g_variant_new_int32(0), 0u));
      if (clicked != nullptr) g_variant_unref(clicked);
    }
  }
};

TEST_F(TrayCountdownDesktopTest, TheItemCarriesTheCountdownWhileASessionRuns) {
  ASSERT_EQ(session->desktop().tray().kind(), gtk::StatusNotifierTray::Kind::StatusNotifierItem);
  // The menu library exports its object once it has its own connection.
  ASSERT_TRUE(pump_until([&] { return !menu().empty(); }));
  EXPECT_EQ(property("Title"), "");
  const std::vector<std::string> fixed = {"Show / Hide vyn", "Quick Note (Ctrl+Shift+Space)",
                                          "Show / Hide Mini Timer", "Quit vyn"};
  EXPECT_EQ(labels(), fixed);

  // Every change of the countdown is announced to the panel.
  int tooltips = 0;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  // The callback runs on this thread as its main loop turns, so a plain int is enough for the
  // count.
  const guint subscription = g_dbus_connection_signal_subscribe(
      bus, item_name().c_str(), "org.kde.StatusNotifierItem", "NewToolTip", gtk::kItemPath, nullptr,
      G_DBUS_SIGNAL_FLAGS_NONE,
      [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*,
         gpointer count) { ++*static_cast<int*>(count); },
      &tooltips, nullptr);

  const Json task = command("create_task", {{"input", {{"title", "Write"}}}});
  command("start_timer", {{"input", {{"taskId", task["id"]}, {"duration", 1500}}}});
  tick();
  EXPECT_TRUE(pump_until([&] { return property("Title") == "25:00 left · Write"; }))
      << property("Title");
  EXPECT_EQ(property("ToolTip"), "25:00 left · Write");
  EXPECT_EQ(property("XAyatanaLabel"), "25m");
  // The session's two items go in before "Quit vyn", which puts Pause at index 3, where Resume is
  // looked for later.
  EXPECT_EQ(labels(),
            (std::vector<std::string>{"Show / Hide vyn", "Quick Note (Ctrl+Shift+Space)",
                                      "Show / Hide Mini Timer", "Pause", "Stop", "Quit vyn"}));
  // Title, tooltip and label have all changed by now, yet exactly one tooltip signal is expected.
  ASSERT_TRUE(pump_until([&] { return tooltips == 1; }));

  // Within the minute the panel hears nothing; at the next one it does.
  manual_clock.advance(30'000);
  // 1470 seconds are left here, so the minute has not run out. After the next 30 seconds 1440 are
  // left, shown as 24:00, and the second signal is due.
  tick();
  pump_for(0.3);
  EXPECT_EQ(tooltips, 1);
  manual_clock.advance(30'000);
  tick();
  EXPECT_TRUE(pump_until([&] { return property("Title") == "24:00 left · Write"; }));
  EXPECT_TRUE(pump_until([&] { return tooltips == 2; }));

  // The menu's session items act through the loop.
  click("Pause");
  EXPECT_TRUE(pump_until([&] {
    tick();
    return command("get_timer_state")["status"] == "paused";
  }));
  // The clock stands still from here on, so the time left stays at 24:00.
  EXPECT_TRUE(pump_until([&] { return property("Title") == "Paused · 24:00 left · Write"; }));
  EXPECT_TRUE(pump_until([&] { return labels()[3] == "Resume"; }));
  click("Stop");
  EXPECT_TRUE(pump_until([&] {
    tick();
    return command("get_timer_state")["status"] == "idle";
  }));
  EXPECT_TRUE(pump_until([&] { return property("Title").empty(); }));
  EXPECT_EQ(property("ToolTip"), "");
  EXPECT_EQ(property("XAyatanaLabel"), "");
  EXPECT_TRUE(pump_until([&] { return labels() == fixed; }));

  // The subscription holds the address of the local `tooltips`, so it has to end before the test
  // returns.
  g_dbus_connection_signal_unsubscribe(bus, subscription);
  g_object_unref(bus);
}

}  // namespace
}  // namespace vyn::testing
