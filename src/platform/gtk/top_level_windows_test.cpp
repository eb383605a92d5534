// The four GTK windows made from their definitions, and the core's window
// requests applied to them from other threads, in the whole desktop.
#include "platform/gtk/top_level_windows.h"

#include "support/desktop_test_support.h"

// Last: Xlib's macros.
#include <X11/Xutil.h>
#include <gdk/gdkx.h>
#undef Status

namespace vyn::testing {
namespace {

using TopLevelWindowsTest = DesktopFixture;

// Reads the size GTK currently knows. A resize is confirmed later by events, so the tests poll
// this with pump_until() instead of checking once.
std::pair<int, int> size_of(GtkWindow* window) {
  int width = 0;
  int height = 0;
  gtk_window_get_size(window, &width, &height);
  return {width, height};
}

TEST_F(TopLevelWindowsTest, BuildsTheFourWindowsFromTheirDefinitions) {
  for (const WindowDefinition& definition : window_definitions()) {
    SCOPED_TRACE(definition.label);
    GtkWindow* window = windows().gtk_window(definition.label);
    ASSERT_NE(window, nullptr);
    // The std::string makes this a comparison of the text; two plain C strings would be compared
    // by address.
    EXPECT_EQ(gtk_window_get_title(window), std::string(definition.title));
    // The start option can also hide the main window, so for a main window defined as visible this
    // expects a fixture that has not asked for that.
    EXPECT_EQ(static_cast<bool>(gtk_widget_get_visible(GTK_WIDGET(window))),
              definition.visible_at_start);
    EXPECT_FALSE(gtk_window_get_decorated(window));
    EXPECT_EQ(static_cast<bool>(gtk_window_get_skip_taskbar_hint(window)), definition.skip_taskbar);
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

// Takes one window through show, resize, move, hide and stacking in that order; the stacking part
// depends on the hide before it.
TEST_F(TopLevelWindowsTest, WindowRequestsFromAnotherThreadTakeEffect) {
  WindowShell& shell = platform().windows;
  GtkWindow* note = windows().gtk_window("quick_note");

  EXPECT_TRUE(off_main([&] { return shell.show("quick_note"); }).has_value());
  EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(note)));
  // Comparing with a full Outcome checks both that the request succeeded and that its value is
  // true.
  EXPECT_EQ(off_main([&] { return shell.is_visible("quick_note"); }), Outcome<bool>(true));

  EXPECT_TRUE(off_main([&] { return shell.set_size("quick_note", {500, 400}); }).has_value());
  // The request returns once GTK has been asked, so the new size may need some turns of the event
  // loop to arrive.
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
    // At scale 2 the request is divided to 20, 30, and multiplying GTK's answer by 2 gives 40, 60
    // again. Both numbers are even, so no remainder is lost at that scale.
    return x * scale == 40 && y * scale == 60;
  }));

  EXPECT_TRUE(off_main([&] { return shell.hide("quick_note"); }).has_value());
  // The visible flag changes within the hide itself, so no polling is needed.
  EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(note)));
  EXPECT_EQ(off_main([&] { return shell.is_visible("quick_note"); }), Outcome<bool>(false));

  // Without a window manager only a hidden window's stacking state is ours to
  // set; the window manager reads it when the window is mapped.
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(note));
  // Hiding unmaps the window but leaves it realized, so its surface is still there to be read.
  ASSERT_NE(surface, nullptr);
  // Turned off first and then on, so the second check cannot pass on a state left over from the
  // window's definition.
  EXPECT_TRUE(off_main([&] { return shell.set_always_on_top("quick_note", false); }).has_value());
  EXPECT_FALSE(gdk_window_get_state(surface) & GDK_WINDOW_STATE_ABOVE);
  EXPECT_TRUE(off_main([&] { return shell.set_always_on_top("quick_note", true); }).has_value());
  EXPECT_TRUE(gdk_window_get_state(surface) & GDK_WINDOW_STATE_ABOVE);
}

// What a window manager's rules and a tiling window manager's floating go
// by: each window's own class instance and role, and the window types that
// float the small ones.
TEST_F(TopLevelWindowsTest, EachWindowHasItsOwnClassRoleAndType) {
  // The expected values are written out here and not taken from window_role(), so a change to a
  // role shows up as a failure.
  const struct {
    const char* label;
    const char* instance;
    const char* role;
    GdkWindowTypeHint type;
  } cases[] = {
      {"main", "com.vyn.productivity", "main", GDK_WINDOW_TYPE_HINT_NORMAL},
      {"floating_timer", "com.vyn.productivity.MiniTimer", "mini-timer",
       GDK_WINDOW_TYPE_HINT_UTILITY},
      {"quick_note", "com.vyn.productivity.QuickNote", "quick-note", GDK_WINDOW_TYPE_HINT_DIALOG},
      {"clipboard_panel", "com.vyn.productivity.Clipboard", "clipboard-panel",
       GDK_WINDOW_TYPE_HINT_DIALOG},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.label);
    GtkWindow* window = windows().gtk_window(each.label);
    ASSERT_NE(window, nullptr);
    EXPECT_STREQ(gtk_window_get_role(window), each.role);
    EXPECT_EQ(gtk_window_get_type_hint(window), each.type);
    // Realizing creates the X window that carries the class hint, without having to show the
    // windows that start hidden.
    gtk_widget_realize(GTK_WIDGET(window));
    GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
    XClassHint hint{};
    // An assertion, because the strings read below are filled in only when the call succeeds.
    ASSERT_TRUE(XGetClassHint(GDK_WINDOW_XDISPLAY(surface), GDK_WINDOW_XID(surface), &hint));
    EXPECT_STREQ(hint.res_name, each.instance);
    EXPECT_STREQ(hint.res_class, "Vyn");
    // Xlib allocates both strings and leaves them to the caller to free.
    XFree(hint.res_name);
    XFree(hint.res_class);
  }
}

TEST_F(TopLevelWindowsTest, TheFloatingTimerTakesItsTinySize) {
  WindowShell& shell = platform().windows;
  GtkWindow* timer = windows().gtk_window("floating_timer");
  // Resized while still hidden. The timer opens at 44 by 20 only if set_size() has replaced the
  // minimum and maximum pinned from its definition.
  EXPECT_TRUE(off_main([&] { return shell.set_size("floating_timer", {44, 20}); }).has_value());
  EXPECT_TRUE(off_main([&] { return shell.show("floating_timer"); }).has_value());
  EXPECT_TRUE(pump_until([&] { return size_of(timer) == std::pair(44, 20); }))
      << size_of(timer).first << "x" << size_of(timer).second;
  // The timer's definition is not resizable, so maximize() answers with a failure value.
  EXPECT_FALSE(off_main([&] { return shell.maximize("floating_timer"); }).has_value());
}

TEST_F(TopLevelWindowsTest, UnknownAndClosedWindowsAreRefusedAsValues) {
  WindowShell& shell = platform().windows;
  // The whole failure text is compared, since it carries the label that was asked for.
  EXPECT_EQ(off_main([&] { return shell.show("nowhere"); }),
            Status(std::unexpected(std::string("window not found: nowhere"))));
  EXPECT_FALSE(shell.exists("nowhere"));

  EXPECT_TRUE(off_main([&] { return shell.close("main"); }).has_value());
  // No pumping is needed after the close: the "destroy" handler has taken the window out of the
  // table before close() returns.
  EXPECT_FALSE(off_main([&] { return shell.exists("main"); }));
  EXPECT_FALSE(off_main([&] { return shell.hide("main"); }).has_value());
  // Closing one window must leave the others in the table.
  EXPECT_TRUE(shell.exists("quick_note"));
}

TEST_F(TopLevelWindowsTest, CentringPlacesTheWindowInTheMiddleOfTheScreen) {
  WindowShell& shell = platform().windows;
  GtkWindow* panel = windows().gtk_window("clipboard_panel");
  EXPECT_TRUE(off_main([&] { return shell.show("clipboard_panel"); }).has_value());
  // Moved to the corner first, so that the final check cannot pass merely because the window was
  // already opened in the centre.
  EXPECT_TRUE(off_main([&] { return shell.set_position("clipboard_panel", {0, 0}); }).has_value());
  EXPECT_TRUE(off_main([&] { return shell.center("clipboard_panel"); }).has_value());
  EXPECT_TRUE(pump_until([&] {
    int x = 0;
    int y = 0;
    gtk_window_get_position(panel, &x, &y);
    // Gives 390, 190 for a panel of 500 by 420. This expects a screen of 1280 by 800 whose work
    // area is the whole screen, with no panel taking a part of it.
    return x == (1280 - 500) / 2 && y == (800 - 420) / 2;
  }));
}

}  // namespace
}  // namespace vyn::testing
