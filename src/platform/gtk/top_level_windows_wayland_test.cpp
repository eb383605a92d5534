// The small windows on real compositors (sway, kwin, mutter; GTK on Wayland
// and on XWayland), each filled with a flat colour, beside another
// program's maximised Wayland window (vyn_test_window) raised over them:
// the mini timer stays above it at its position, the quick note and the
// clipboard panel float in the middle of the screen at their own size and
// take the keyboard when shown.
//
// What is checked, by what each compositor lets a program see:
// - sway and kwin: the screen itself (grim; kwin's screenshot interface):
//   which colour is on top where; sway's tree too (no tiled window of ours).
// - mutter: it shows its screen to nobody without PipeWire, so only what it
//   tells X11 clients: the window's place on XWayland's root, and the above
//   state it keeps in _NET_WM_STATE. That the timer is above a Wayland
//   window there cannot be seen from here.
// Runs where vyn runs so: on Wayland with layer-shell (sway, kwin), on
// XWayland where the window manager keeps X11 windows above and in place
// (kwin, mutter). GTK on Wayland under mutter keeps nothing above (no
// layer-shell): the test says so and stops.
#include <linux/input-event-codes.h>

#include <atomic>
#include <map>
#include <thread>

#include "platform/gtk/top_level_windows.h"
#include "support/compositor_environment.h"
#include "support/loop_wait.h"
#include "support/other_window.h"
#include "support/screen_capture.h"
#include "support/session_keyboard.h"
#include "support/session_pointer.h"
#include "support/session_program.h"

// Last: Xlib's macros.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#undef Status

namespace vyn::testing {
namespace {

using gtk::WindowStacking;

constexpr uint32_t kOtherColour = 0x808080;
uint32_t colour_of(std::string_view label) {
  if (label == window_label::kFloatingTimer) return 0xff0000;
  if (label == window_label::kQuickNote) return 0x00ff00;
  if (label == window_label::kClipboardPanel) return 0x0000ff;
  return 0xffff00;
}

// Fills each window with its colour and counts the keys it gets.
class ColouredContents final : public gtk::WindowContents {
 public:
  GtkWidget* attach(const WindowDefinition& definition, GtkWindow* window) override {
    GtkWidget* area = gtk_drawing_area_new();
    g_object_set_data(G_OBJECT(area), "colour", GUINT_TO_POINTER(colour_of(definition.label)));
    g_signal_connect(area, "draw", G_CALLBACK(+[](GtkWidget* area, cairo_t* cairo, gpointer) {
                       const unsigned rgb =
                           GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(area), "colour"));
                       cairo_set_source_rgb(cairo, ((rgb >> 16) & 255) / 255.0,
                                            ((rgb >> 8) & 255) / 255.0, (rgb & 255) / 255.0);
                       cairo_paint(cairo);
                       return TRUE;
                     }),
                     nullptr);
    gtk_widget_set_can_focus(area, TRUE);
    keys_[std::string(definition.label)] = 0;
    g_object_set_data_full(G_OBJECT(window), "label",
                           g_strdup(std::string(definition.label).c_str()), g_free);
    g_signal_connect(
        window, "key-press-event", G_CALLBACK(+[](GtkWidget* window, GdkEventKey*, gpointer self) {
          auto* contents = static_cast<ColouredContents*>(self);
          ++contents->keys_[static_cast<const char*>(g_object_get_data(G_OBJECT(window), "label"))];
          return FALSE;
        }),
        this);
    return area;
  }
  void detach(std::string_view) override {}
  void state_changed(std::string_view, bool) override {}
  int keys(std::string_view label) { return keys_[std::string(label)]; }

 private:
  std::map<std::string, int> keys_;
};

Compositor compositor() { return CompositorEnvironment::session()->compositor(); }

// sway's IPC socket, in the session's runtime folder.
std::string sway_socket() {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(
           CompositorEnvironment::session()->runtime_folder(), error)) {
    if (entry.path().filename().string().starts_with("sway-ipc.")) return entry.path().string();
  }
  return {};
}

class WaylandWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(CompositorEnvironment::session(), nullptr);
    gtk::TopLevelWindows::Options options;
    options.contents = &contents;
    options.main_window = MainWindowAtStart::Hidden;
    auto made = gtk::TopLevelWindows::create(main, options);
    ASSERT_TRUE(made.has_value());
    windows = std::move(*made);
    switch (windows->stacking()) {
      case WindowStacking::kLayerShell:
        break;
      case WindowStacking::kWindowManager:
        if (compositor() == Compositor::Sway) {
          GTEST_SKIP() << "sway keeps no X11 window in its place (it centres and enlarges the "
                          "mini timer); vyn draws on Wayland there, with layer-shell";
        }
        break;
      case WindowStacking::kNone:
        ASSERT_EQ(compositor(), Compositor::Mutter) << "sway and kwin offer layer-shell";
        GTEST_SKIP() << "mutter offers no layer-shell and keeps no Wayland window above the "
                        "others; vyn draws on XWayland there";
    }
  }
  void TearDown() override { windows.reset(); }
  CompositorSession& session() { return *CompositorEnvironment::session(); }

  // The core's sequence for showing the mini timer at a stored position
  // (open_floating_window), from a command thread as the core makes it.
  void show_timer(PhysicalPosition position) {
    run_off_main([&] {
      (void)windows->set_size(window_label::kFloatingTimer, {44, 20});
      (void)windows->set_position(window_label::kFloatingTimer, position);
      (void)windows->show(window_label::kFloatingTimer);
      (void)windows->set_always_on_top(window_label::kFloatingTimer, true);
      (void)windows->focus(window_label::kFloatingTimer);
    });
  }
  // The global key's sequence for a card (toggle_window).
  void show_card(std::string_view label) {
    run_off_main([&] {
      if (label == window_label::kClipboardPanel) (void)windows->center(label);
      (void)windows->show(label);
      (void)windows->set_always_on_top(label, true);
      (void)windows->focus(label);
    });
  }
  template <typename Work>
  void run_off_main(Work work) {
    std::atomic<bool> done = false;
    std::thread worker([&] {
      work();
      done = true;
    });
    pump_until([&] { return done.load(); }, 20);
    worker.join();
    pump_for(0.5);  // mapped, configured, drawn
  }

  // Where the compositor shows `label`'s colour on the screen, whole (no
  // part of it covered), once it shows it so (and, given `expected`, there),
  // waiting a few seconds for the compositor to draw; nullopt when it never
  // does.
  std::optional<Box> on_screen(std::string_view label, std::optional<Box> expected = std::nullopt) {
    std::optional<Box> seen;
    bool captured = true;
    wait_until(
        [&] {
          auto screen = capture(session());
          if (!screen) {
            ADD_FAILURE() << screen.error();
            captured = false;
            return true;
          }
          const auto found = screen->find(colour_of(label));
          seen = found && found->second == found->first.width * found->first.height
                     ? std::optional(found->first)
                     : std::nullopt;
          return seen && (!expected || seen == expected);
        },
        std::chrono::seconds(5), [] { pump_for(0.1); });
    return captured ? seen : std::nullopt;
  }

  // mutter: the X11 window's place on the root and whether the window
  // manager keeps it above.
  struct X11Placement {
    Box box;
    bool above = false;
  };
  X11Placement x11_placement(std::string_view label) {
    GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(windows->gtk_window(label)));
    Display* display = gdk_x11_display_get_xdisplay(gdk_window_get_display(surface));
    const Window window = gdk_x11_window_get_xid(surface);
    XSync(display, False);
    X11Placement placement;
    Window child = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &placement.box.x,
                          &placement.box.y, &child);
    XWindowAttributes attributes;
    XGetWindowAttributes(display, window, &attributes);
    placement.box.width = attributes.width;
    placement.box.height = attributes.height;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom above = XInternAtom(display, "_NET_WM_STATE_ABOVE", False);
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_STATE", False), 0, 64,
                           False, XA_ATOM, &type, &format, &count, &after, &data) == Success &&
        data != nullptr) {
      const auto* atoms = reinterpret_cast<const Atom*>(data);
      for (unsigned long i = 0; i < count; ++i) placement.above |= atoms[i] == above;
      XFree(data);
    }
    return placement;
  }

  gtk::MainThread main;
  ColouredContents contents;
  std::unique_ptr<gtk::TopLevelWindows> windows;
};

TEST_F(WaylandWindowsTest, TheMiniTimerStaysAboveARaisedMaximisedWindowAtItsPlace) {
  const PhysicalPosition stored{200, 120};
  show_timer(stored);
  OtherWindow other(VYN_TEST_WINDOW, "808080", "maximized");
  ASSERT_TRUE(other.shown());
  other.raise();
  pump_for(0.5);
  if (compositor() == Compositor::Mutter) {
    X11Placement placement;
    EXPECT_TRUE(pump_until(
        [&] {
          placement = x11_placement(window_label::kFloatingTimer);
          return placement.box == Box{200, 120, 44, 20} && placement.above;
        },
        5))
        << placement.box.x << "," << placement.box.y << " " << placement.box.width << "x"
        << placement.box.height << (placement.above ? " above" : " not above");
    return;
  }
  EXPECT_EQ(on_screen(window_label::kFloatingTimer, Box{200, 120, 44, 20}),
            std::optional(Box{200, 120, 44, 20}));
  auto screen = capture(session());
  ASSERT_TRUE(screen.has_value()) << screen.error();
  ASSERT_TRUE(screen->find(kOtherColour).has_value()) << "the other window is on screen";
  // Raised again, and moved by the core (set_floating_window_position),
  // still above it, at its new place.
  other.raise();
  run_off_main([&] {
    (void)windows->set_position(window_label::kFloatingTimer, PhysicalPosition{600, 400});
  });
  EXPECT_EQ(on_screen(window_label::kFloatingTimer, Box{600, 400, 44, 20}),
            std::optional(Box{600, 400, 44, 20}));
}

// Each window has its own application id, for the compositor's rules: the
// main window's is the program's (its desktop entry's).
TEST_F(WaylandWindowsTest, TheMainWindowCarriesTheProgramsApplicationId) {
  if (compositor() != Compositor::Sway || windows->stacking() != WindowStacking::kLayerShell) {
    GTEST_SKIP() << "sway's tree shows a Wayland window's app_id";
  }
  run_off_main([&] { (void)windows->show(window_label::kMain); });
  SessionProgram tree({"swaymsg", "-s", sway_socket(), "-t", "get_tree"});
  const auto text = tree.finish();
  ASSERT_TRUE(text.has_value());
  EXPECT_NE(text->find("\"app_id\": \"com.vyn.productivity\""), std::string::npos) << *text;
}

// No compositor moves a layer surface: the timer follows the pointer itself
// when its page asks for a drag (its own window operation, as a press on it
// that moves does).
TEST_F(WaylandWindowsTest, ALayerShellTimerIsDraggedByThePointer) {
  if (windows->stacking() != WindowStacking::kLayerShell) {
    GTEST_SKIP() << "the window manager moves an X11 window itself";
  }
  SessionPointer pointer(session());
  if (!pointer.ready()) GTEST_SKIP() << "the pointer is moved here on kwin only";
  show_timer({200, 120});
  ASSERT_EQ(on_screen(window_label::kFloatingTimer, Box{200, 120, 44, 20}),
            std::optional(Box{200, 120, 44, 20}));
  pointer.move_to(210, 130);
  pointer.press();
  pump_for(0.3);
  ASSERT_TRUE(windows->operate(window_label::kFloatingTimer, shared::WindowOperation::kStartDrag)
                  .has_value());
  for (int step = 1; step <= 10; ++step) {
    pointer.move_to(210 + 10 * step, 130 + 5 * step);
    pump_for(0.05);
  }
  pointer.release();
  pump_for(0.3);
  EXPECT_EQ(on_screen(window_label::kFloatingTimer, Box{300, 170, 44, 20}),
            std::optional(Box{300, 170, 44, 20}));
  // Let go, it stays.
  pointer.move_to(600, 500);
  pump_for(0.3);
  EXPECT_EQ(on_screen(window_label::kFloatingTimer), std::optional(Box{300, 170, 44, 20}));
}

TEST_F(WaylandWindowsTest, TheCardsFloatInTheMiddleAndTakeTheKeyboard) {
  OtherWindow other(VYN_TEST_WINDOW, "808080", "maximized");
  ASSERT_TRUE(other.shown());
  SessionKeyboard keyboard(session());
  ASSERT_TRUE(keyboard.ready());
  for (const std::string_view label : {window_label::kQuickNote, window_label::kClipboardPanel}) {
    SCOPED_TRACE(label);
    other.raise();
    show_card(label);
    const WindowDefinition& definition = *find_window_definition(label);
    if (compositor() == Compositor::Mutter) {
      X11Placement placement;
      EXPECT_TRUE(pump_until(
          [&] {
            placement = x11_placement(label);
            return placement.box.width == definition.size.width &&
                   placement.box.height == definition.size.height && placement.above;
          },
          5))
          << placement.box.width << "x" << placement.box.height
          << (placement.above ? " above" : " not above");
    } else {
      const auto box = on_screen(label);
      ASSERT_TRUE(box.has_value()) << "above the raised window";
      // Its own size in the middle of the screen: not tiled, not maximised.
      EXPECT_EQ(box->width, definition.size.width);
      EXPECT_EQ(box->height, definition.size.height);
      auto screen = capture(session());
      ASSERT_TRUE(screen.has_value());
      EXPECT_NEAR(box->x + box->width / 2, screen->width / 2, 2);
      EXPECT_NEAR(box->y + box->height / 2, screen->height / 2, 2);
    }
    if (compositor() == Compositor::Sway) {
      // sway lists every window it manages, tiled or floating; a layer
      // surface is in no such list.
      SessionProgram tree({"swaymsg", "-s", sway_socket(), "-t", "get_tree"});
      const auto text = tree.finish();
      ASSERT_TRUE(text.has_value());
      EXPECT_EQ(text->find("com.vyn.productivity"), std::string::npos) << *text;
    }
    const int before = contents.keys(label);
    keyboard.press({KEY_A});
    EXPECT_TRUE(pump_until([&] { return contents.keys(label) > before; }, 5))
        << "the keys go to the card";
    run_off_main([&] { (void)windows->hide(label); });
  }
}

}  // namespace
}  // namespace vyn::testing
