// The WebKitGTK views in the whole desktop: the web engine's switches, a
// web process that ends, and zoom gestures the interface never sees.
#include "platform/gtk/interface_views.h"

#include <cmath>

#include "support/desktop_test_support.h"

namespace vyn::testing {
namespace {

using InterfaceViewsTest = DesktopFixture;

// The switch that quiets the engine's memory monitor is the app's own: a
// program started for a link gets the session's environment, and a value
// the user set is passed on as it is.
TEST(WebEngineTest, TheEngineSwitchStaysWithTheAppNotWithProgramsItStarts) {
  constexpr const char* kSwitch = "WEBKIT_DISABLE_MEMORY_PRESSURE_MONITOR";
  const char* before = g_getenv(kSwitch);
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
  g_strfreev(environment);
  g_object_unref(context);
}

TEST_F(InterfaceViewsTest, ViewsComeBackAfterTheirWebProcessEnds) {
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
  EXPECT_EQ(run_in_page(view("main"), "return await window.__VYN__.windowOp('isMaximized');"),
            (Json{{"ok", false}}));
}

// Puts a synthetic event on the view's window, as the X server would.
void deliver(WebKitWebView* view, GdkEvent* event) {
  GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(view));
  event->any.window = GDK_WINDOW(g_object_ref(window));
  event->any.send_event = FALSE;
  GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
  gdk_event_set_device(event, gdk_seat_get_pointer(seat));
  gtk_main_do_event(event);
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
  event->scroll.delta_y = delta_y;
  deliver(view, event);
}

TEST_F(InterfaceViewsTest, PinchAndControlWheelDoNotZoomButTheWheelStillScrolls) {
  WebKitWebView* main = view("main");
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
  pump_for(0.5);
  EXPECT_EQ(scale(), Json(1));
  EXPECT_EQ(webkit_web_view_get_zoom_level(main), 1.0);

  for (int i = 0; i < 3; ++i) scroll(main, 3, GdkModifierType(0));
  EXPECT_TRUE(pump_until([&] {
    return run_in_page(main, "return window.scrollY > 0;") == Json(true);
  })) << "the wheel no longer scrolls";
  EXPECT_EQ(run_in_page(main, "return [window.wheels.plain, window.wheels.control];"),
            Json::array({3, 0}));
}

}  // namespace
}  // namespace vyn::testing
