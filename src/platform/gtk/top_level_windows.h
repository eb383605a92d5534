// TopLevelWindows: the four application windows as GTK top-level windows
// made from their definitions, and every window request of the core.
//
// No system frame (the pages draw their own); the definition says the size,
// whether the window can be resized, stays above the others, keeps out of
// the taskbar, is centred or lets what is behind it show through. Each
// window is filled by the widget its contents give it (the WebKitGTK view of
// its label); tests may use the windows alone.
//
// A window is made by make_window() in steps, one per concern (the surface,
// its dressing from the definition, its contents, its signals), so what one
// window or one kind of desktop does differently goes in one step.
//
// Threading: built, used and destroyed on the GTK event-loop thread. The
// WindowShell requests may be called from any thread: they are applied on
// the event-loop thread through MainThread and wait for their answer.
#pragma once

#include <gtk/gtk.h>

#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "platform/gtk/main_thread.h"
#include "platform/gtk/window_stacking.h"
#include "platform/shared/bridge_request.h"
#include "platform/window_definitions.h"
#include "platform/window_shell.h"

namespace vyn::gtk {

// What the windows tell the views that fill them (the WebKitGTK interface).
// Event-loop thread.
class WindowContents {
 public:
  virtual ~WindowContents() = default;
  // The widget that fills `window`, made from `definition`.
  virtual GtkWidget* attach(const WindowDefinition& definition, GtkWindow* window) = 0;
  // The window of `label` is being destroyed, and its widget with it.
  virtual void detach(std::string_view label) = 0;
  // The window was maximised or restored (or tiled, or made full screen).
  virtual void state_changed(std::string_view label, bool maximized) = 0;
};

class TopLevelWindows final : public WindowShell {
 public:
  struct Options {
    GdkPixbuf* icon = nullptr;           // the application's icon; must outlive the windows
    WindowContents* contents = nullptr;  // none: empty windows
    MainWindowAtStart main_window = MainWindowAtStart::Shown;  // Hidden: tray only
    // One of the windows gained the keyboard focus (it was shown by its key,
    // or the user came back to it). Event-loop thread.
    std::function<void()> on_focus;
  };

  static std::expected<std::unique_ptr<TopLevelWindows>, std::string> create(MainThread& main,
                                                                             Options options);
  ~TopLevelWindows() override;
  TopLevelWindows(const TopLevelWindows&) = delete;
  TopLevelWindows& operator=(const TopLevelWindows&) = delete;

  // The window of `label`, or nullptr (event-loop thread).
  GtkWindow* gtk_window(std::string_view label);
  // How the small windows stay above the others here (window_stacking.h).
  WindowStacking stacking() const { return stacking_; }

  // A page's own window operation on its window (event-loop thread): the
  // operation's value (a boolean for kIsMaximized and kToggleMaximize, else
  // null) or its failure text.
  Outcome<Json> operate(std::string_view label, shared::WindowOperation operation);

  // --- WindowShell (any thread) ------------------------------------------------
  bool exists(std::string_view label) override;
  Outcome<bool> is_visible(std::string_view label) override;
  Outcome<bool> is_maximized(std::string_view label) override;
  Status show(std::string_view label) override;
  Status hide(std::string_view label) override;
  Status minimize(std::string_view label) override;
  Status unminimize(std::string_view label) override;
  Status maximize(std::string_view label) override;
  Status unmaximize(std::string_view label) override;
  Status close(std::string_view label) override;
  Status focus(std::string_view label) override;
  Status set_always_on_top(std::string_view label, bool on_top) override;
  Status set_size(std::string_view label, LogicalSize size) override;
  Status set_position(std::string_view label, PhysicalPosition position) override;
  Status center(std::string_view label) override;

 private:
  struct Window;
  TopLevelWindows(MainThread& main, Options options);

  // The windows of every definition, each shown if it starts visible.
  void build();
  // One window: its surface, dressed from its definition, filled and connected.
  std::unique_ptr<Window> make_window(const WindowDefinition& definition);
  // Its names for the desktop (window_roles.h) and, where it stays above
  // the others as a layer surface, that surface.
  void surface(Window& window);
  void dress(Window& window);
  void fill(Window& window);
  void connect(Window& window);
  bool visible_at_start(const WindowDefinition& definition) const;

  Window* find(std::string_view label);
  // Runs `apply` on the event-loop thread on the window `label`, or fails
  // with "window not found: LABEL".
  template <typename T, typename Apply>
  Outcome<T> on_window(std::string_view label, Apply apply);
  // The same for a request that cannot fail.
  Status apply(std::string_view label, void (*request)(GtkWindow* window));
  void forget(Window& window);

  // A layer surface follows the pointer by itself (see the .cpp).
  void start_layer_drag(Window& window, GdkSeat* seat, GdkDevice* pointer);
  static gboolean layer_drag_moved(GtkWidget*, GdkEventMotion* event, gpointer window);
  static gboolean layer_drag_ended(GtkWidget*, GdkEventButton* event, gpointer window);

  static gboolean window_state_changed(GtkWidget*, GdkEventWindowState* event, gpointer window);
  static gboolean window_focused(GtkWidget*, GdkEventFocus*, gpointer window);
  static void window_destroyed(GtkWidget*, gpointer window);

  MainThread& main_;
  Options options_;
  WindowStacking stacking_ = WindowStacking::kWindowManager;  // constant after create()
  // Event-loop thread only:
  std::map<std::string, std::unique_ptr<Window>, std::less<>> windows_;
  std::vector<std::unique_ptr<Window>> closed_windows_;  // kept until shutdown: signal data
};

}  // namespace vyn::gtk
