/*
 * Runs the real windows inside a desktop fixture and checks them from two sides: GTK's own
 * getters, and scripts evaluated in the pages. Window requests mostly go through WindowShell from
 * another thread, while the test's thread keeps GTK running and reads the result. Visibility is
 * checked straight after the request; sizes, positions and page reloads settle later, so they are
 * polled with pump_until. The last part feeds hand-made input events to a view to show which
 * gestures the page still receives.
 */
#include "platform/gtk/web_windows.h"

#include <cmath>

#include "support/desktop_test_support.h"

namespace vyn::testing {
namespace {

using WebWindowsTest = DesktopFixture;

// Gives the size GTK knows at this moment, which after a resize request is still the old one until
// the resulting events are handled; hence the callers poll it.
std::pair<int, int> size_of(GtkWindow* window) {
  int width = 0;
  int height = 0;
  gtk_window_get_size(window, &width, &height);
  return {width, height};
}

TEST_F(WebWindowsTest, BuildsTheFourWindowsFromTheirDefinitions) {
  for (const WindowDefinition& definition : window_definitions()) {
    SCOPED_TRACE(definition.label);
    GtkWindow* window = windows().gtk_window(definition.label);
    // Stops the test on a missing window, since the GTK getters below need a real one.
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(gtk_window_get_title(window), std::string(definition.title));
    EXPECT_EQ(static_cast<bool>(gtk_widget_get_visible(GTK_WIDGET(window))),
              definition.visible_at_start);
    EXPECT_FALSE(gtk_window_get_decorated(window));
    EXPECT_EQ(static_cast<bool>(gtk_window_get_skip_taskbar_hint(window)), definition.skip_taskbar);
    // Each page must report its own label, which shows that the views were not all set up as the
    // same window.
    EXPECT_EQ(run_in_page(view(definition.label), "return window.__VYN__.label;"),
              Json(std::string(definition.label)));
    // The document's own inline script is allowed by its policy.
    EXPECT_EQ(run_in_page(view(definition.label), "return window.inlineRan === true;"), Json(true));
    // And so is its module script, as the interface's build links it.
    EXPECT_EQ(run_in_page(view(definition.label), "return window.moduleRan === true;"), Json(true));
  }
  GtkWindow* main = windows().gtk_window("main");
  EXPECT_TRUE(pump_until([&] { return size_of(main) == std::pair(1000, 720); }))
      << size_of(main).first << "x" << size_of(main).second;
  save_screenshot("main_window");
}

// The switch that quiets the engine's memory monitor is the app's own: a
// program started for a link gets the session's environment, and a value
// the user set is passed on as it is.
TEST(WebEngineTest, TheEngineSwitchStaysWithTheAppNotWithProgramsItStarts) {
  constexpr const char* kSwitch = "WEBKIT_DISABLE_MEMORY_PRESSURE_MONITOR";
  const char* before = g_getenv(kSwitch);
  // Copied before prepare_web_engine() runs, because changing the environment can invalidate the
  // pointer g_getenv returned. If the user had set "0", both the process and the launched program
  // must see "0"; if nothing was set, the process sees "1" and the program sees no variable.
  const std::optional<std::string> users =
      before != nullptr ? std::optional<std::string>(before) : std::nullopt;
  gtk::prepare_web_engine();
  ASSERT_NE(g_getenv(kSwitch), nullptr);
  EXPECT_EQ(std::string(g_getenv(kSwitch)), users.value_or("1"));

  GAppLaunchContext* context = gtk::link_launch_context(gdk_display_get_default());
  gchar** environment = g_app_launch_context_get_environment(context);
  const gchar* passed = g_environ_getenv(environment, kSwitch);
  if (users) {
    ASSERT_NE(passed, nullptr);
    EXPECT_EQ(std::string(passed), *users);
  } else {
    EXPECT_EQ(passed, nullptr);
  }
  EXPECT_NE(g_environ_getenv(environment, "DISPLAY"), nullptr);
  // `passed` points into this array, so it is freed only after the last check that reads it.
  g_strfreev(environment);
  g_object_unref(context);
}

TEST_F(WebWindowsTest, WindowRequestsFromAnotherThreadTakeEffect) {
  WindowShell& shell = platform().windows;
  GtkWindow* note = windows().gtk_window("quick_note");

  // The request waits for its answer from the event-loop thread, so visibility can be checked at
  // once without pumping.
  EXPECT_TRUE(off_main([&] { return shell.show("quick_note"); }).has_value());
  EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(note)));
  EXPECT_EQ(off_main([&] { return shell.is_visible("quick_note"); }), Outcome<bool>(true));

  EXPECT_TRUE(off_main([&] { return shell.set_size("quick_note", {500, 400}); }).has_value());
  EXPECT_TRUE(pump_until([&] { return size_of(note) == std::pair(500, 400); }));

  EXPECT_TRUE(off_main([&] {
                return shell.set_position("quick_note", PhysicalPosition{40, 60});
              }).has_value());
  // Positions are the screen's pixels; GTK answers in pixels of its scale.
  const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(note));
  EXPECT_TRUE(pump_until([&] {
    int x = 0;
    int y = 0;
    gtk_window_get_position(note, &x, &y);
    // With a scale factor of 2, a request for 40, 60 reads back from GTK as 20, 30, and
    // multiplying gives the requested pixels again.
    return x * scale == 40 && y * scale == 60;
  }));

  EXPECT_TRUE(off_main([&] { return shell.hide("quick_note"); }).has_value());
  EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(note)));
  EXPECT_EQ(off_main([&] { return shell.is_visible("quick_note"); }), Outcome<bool>(false));

  // Without a window manager only a hidden window's stacking state is ours to
  // set; the window manager reads it when the window is mapped.
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(note));
  ASSERT_NE(surface, nullptr);
  // Cleared first so that the check after setting it proves a change, whatever state the window
  // started in.
  EXPECT_TRUE(off_main([&] { return shell.set_always_on_top("quick_note", false); }).has_value());
  EXPECT_FALSE(gdk_window_get_state(surface) & GDK_WINDOW_STATE_ABOVE);
  EXPECT_TRUE(off_main([&] { return shell.set_always_on_top("quick_note", true); }).has_value());
  EXPECT_TRUE(gdk_window_get_state(surface) & GDK_WINDOW_STATE_ABOVE);
}

TEST_F(WebWindowsTest, TheFloatingTimerTakesItsTinySize) {
  WindowShell& shell = platform().windows;
  GtkWindow* timer = windows().gtk_window("floating_timer");
  // Sized while still hidden, so the tiny size has to survive until the window is shown.
  EXPECT_TRUE(off_main([&] { return shell.set_size("floating_timer", {44, 20}); }).has_value());
  EXPECT_TRUE(off_main([&] { return shell.show("floating_timer"); }).has_value());
  EXPECT_TRUE(pump_until([&] { return size_of(timer) == std::pair(44, 20); }))
      << size_of(timer).first << "x" << size_of(timer).second;
  // For this window the request must come back as an error, not be silently ignored.
  EXPECT_FALSE(off_main([&] { return shell.maximize("floating_timer"); }).has_value());
}

TEST_F(WebWindowsTest, UnknownAndClosedWindowsAreRefusedAsValues) {
  WindowShell& shell = platform().windows;
  EXPECT_EQ(off_main([&] { return shell.show("nowhere"); }),
            Status(std::unexpected(std::string("window not found: nowhere"))));
  // Asked directly on the thread that runs GTK, so the answer must not wait for that same thread's
  // loop.
  EXPECT_FALSE(shell.exists("nowhere"));

  EXPECT_TRUE(off_main([&] { return shell.close("main"); }).has_value());
  // A closed window's label behaves like an unknown one, while the other windows stay usable.
  EXPECT_FALSE(off_main([&] { return shell.exists("main"); }));
  EXPECT_FALSE(off_main([&] { return shell.hide("main"); }).has_value());
  EXPECT_TRUE(shell.exists("quick_note"));
}

TEST_F(WebWindowsTest, CentringPlacesTheWindowInTheMiddleOfTheScreen) {
  WindowShell& shell = platform().windows;
  GtkWindow* panel = windows().gtk_window("clipboard_panel");
  EXPECT_TRUE(off_main([&] { return shell.show("clipboard_panel"); }).has_value());
  // Moved to the corner first, so the middle position can only come from center().
  EXPECT_TRUE(off_main([&] { return shell.set_position("clipboard_panel", {0, 0}); }).has_value());
  EXPECT_TRUE(off_main([&] { return shell.center("clipboard_panel"); }).has_value());
  EXPECT_TRUE(pump_until([&] {
    int x = 0;
    int y = 0;
    gtk_window_get_position(panel, &x, &y);
    // On the 1280x800 test screen the 500x420 panel belongs at 390, 190.
    return x == (1280 - 500) / 2 && y == (800 - 420) / 2;
  }));
}

}  // namespace
}  // namespace vyn::testing

namespace vyn::testing {
namespace {

TEST_F(WebWindowsTest, ViewsComeBackAfterTheirWebProcessEnds) {
  // The marker lives only in the current document, so finding it undefined later proves that main
  // was loaded afresh; its expected answer is "main:true".
  run_in_page(view("main"), "window.marker = 1; return true;");
  // The four views share the one process: ending it ends all of them.
  webkit_web_view_terminate_web_process(view("quick_note"));
  for (const WindowDefinition& definition : window_definitions()) {
    EXPECT_TRUE(pump_until([&] {
      return run_in_page(view(definition.label),
                         "return window.__VYN__.label + ':' + (window.marker === undefined);") ==
             Json(std::string(definition.label) + ":true");
    })) << definition.label;
  }
  // A loaded document is not enough: a call from the page must also travel to the window code and
  // back after the reload.
  EXPECT_EQ(run_in_page(view("main"), "return await window.__VYN__.windowOp('isMaximized');"),
            (Json{{"ok", false}}));
}

}  // namespace
}  // namespace vyn::testing

namespace vyn::testing {
namespace {

// Puts a synthetic event on the view's window, as the X server would.
void deliver(WebKitWebView* view, GdkEvent* event) {
  GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(view));
  // gdk_event_free drops a reference to the event's window, so the event needs one of its own;
  // otherwise every event would take one from the widget.
  event->any.window = GDK_WINDOW(g_object_ref(window));
  event->any.send_event = FALSE;
  GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
  gdk_event_set_device(event, gdk_seat_get_pointer(seat));
  gtk_main_do_event(event);
  // The event is consumed here, so callers must not touch it afterwards.
  gdk_event_free(event);
}

// A two-finger touchpad pinch that spreads to `scale`.
void pinch(WebKitWebView* view, double scale) {
  const GdkTouchpadGesturePhase phases[] = {
      GDK_TOUCHPAD_GESTURE_PHASE_BEGIN, GDK_TOUCHPAD_GESTURE_PHASE_UPDATE,
      GDK_TOUCHPAD_GESTURE_PHASE_UPDATE, GDK_TOUCHPAD_GESTURE_PHASE_END};
  double step = 1;
  for (GdkTouchpadGesturePhase phase : phases) {
    GdkEvent* event = gdk_event_new(GDK_TOUCHPAD_PINCH);
    event->touchpad_pinch.phase = phase;
    event->touchpad_pinch.time = GDK_CURRENT_TIME;
    event->touchpad_pinch.n_fingers = 2;
    event->touchpad_pinch.x = event->touchpad_pinch.x_root = 200;
    event->touchpad_pinch.y = event->touchpad_pinch.y_root = 200;
    // The scale is relative to the start of the pinch, and two updates multiply up to the target:
    // for 2.5 the phases carry 1, about 1.58, 2.5 and 2.5.
    if (phase == GDK_TOUCHPAD_GESTURE_PHASE_UPDATE) step *= std::sqrt(scale);
    event->touchpad_pinch.scale = step;
    deliver(view, event);
    pump_for(0.05);
  }
}

// One notch of the wheel (smooth, as touchpads and most mice send it).
void scroll(WebKitWebView* view, double delta_y, GdkModifierType modifiers) {
  GdkEvent* event = gdk_event_new(GDK_SCROLL);
  event->scroll.time = GDK_CURRENT_TIME;
  event->scroll.x = event->scroll.x_root = 200;
  event->scroll.y = event->scroll.y_root = 200;
  event->scroll.state = modifiers;
  event->scroll.direction = GDK_SCROLL_SMOOTH;
  // Positive values scroll down, negative ones up.
  event->scroll.delta_y = delta_y;
  deliver(view, event);
}

TEST_F(WebWindowsTest, PinchAndControlWheelDoNotZoomButTheWheelStillScrolls) {
  WebKitWebView* main = view("main");
  // The tall body gives the page something to scroll, and the listener counts wheel events with
  // and without Control separately.
  ASSERT_EQ(run_in_page(main, R"(
    document.body.style.height = '5000px';
    window.wheels = { plain: 0, control: 0 };
    window.addEventListener('wheel', (event) => {
      window.wheels[event.ctrlKey ? 'control' : 'plain'] += 1;
    });
    return true;)"),
            Json(true));
  const auto scale = [&] { return run_in_page(main, "return window.visualViewport.scale;"); };
  pump_for(0.3);
  ASSERT_EQ(scale(), Json(1));

  pinch(main, 2.5);
  for (int i = 0; i < 5; ++i) scroll(main, -1, GDK_CONTROL_MASK);
  // A fixed wait, because the absence of zooming cannot be polled for.
  pump_for(0.5);
  EXPECT_EQ(scale(), Json(1));
  // Page zoom is separate from the pinch scale read above, so both must stay at 1.
  EXPECT_EQ(webkit_web_view_get_zoom_level(main), 1.0);

  for (int i = 0; i < 3; ++i) scroll(main, 3, GdkModifierType(0));
  EXPECT_TRUE(pump_until([&] {
    return run_in_page(main, "return window.scrollY > 0;") == Json(true);
  })) << "the wheel no longer scrolls";
  // The three plain notches arrive, while the five with Control must be stopped before the page
  // sees them.
  EXPECT_EQ(run_in_page(main, "return [window.wheels.plain, window.wheels.control];"),
            Json::array({3, 0}));
}

}  // namespace
}  // namespace vyn::testing
