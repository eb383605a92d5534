/*
 * Builds one GTK top-level window for each definition and carries out requests on them by label.
 * create() chooses the stacking, then build() runs each definition through make_window(), whose
 * steps share one heap-allocated Window that the signal handlers also receive. Requests from other
 * threads look the label up on the event-loop thread, mostly through on_window(), while operate()
 * expects to be on that thread already. Closing a window ends in forget(), which takes it out of
 * the table but keeps its Window alive until shutdown. Layer surfaces have their own branches for
 * size, position, centring and dragging.
 */
#include "platform/gtk/top_level_windows.h"

#include <gdk/gdkwayland.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "platform/gtk/window_roles.h"

namespace vyn::gtk {

// The address of this struct is the data of the signal handlers, so it must not change while the
// widget lives. Holding it by unique_ptr keeps the address fixed when ownership moves from
// windows_ to closed_windows_.
struct TopLevelWindows::Window {
  // The signal handlers are static and receive just a Window, so this is their way back to the
  // options and the table.
  TopLevelWindows* owner = nullptr;
  // Borrowed from window_definitions(), not copied. maximize() and set_size() still read it long
  // after building, so the definitions must outlive the window.
  const WindowDefinition* definition = nullptr;
  // Equal to the window's key in windows_; forget() relies on that to find the entry.
  std::string label;
  GtkWidget* widget = nullptr;  // the GtkWindow
  // Set in surface(), and read by the later building steps and by the requests that treat a layer
  // surface differently.
  bool layer = false;           // a layer surface (window_stacking.h)
  // Lets window_state_changed() notice a new maximised state even when the event's change mask
  // does not mention it.
  bool last_maximized = false;
  // A layer surface being dragged: where in it the pointer holds it.
  std::optional<std::pair<double, double>> held_at;
};

namespace {

std::string not_found(std::string_view label) { return "window not found: " + std::string(label); }

// A window the user cannot resize. GTK would size a non-resizable window to
// its page's natural size (the laid-out content), so the size is pinned with
// equal minimum and maximum hints instead, which window managers read as
// "not resizable" just the same.
void fix_size(GtkWindow* window, LogicalSize size) {
  GdkGeometry geometry{};
  // For a size of 300 by 200, both the minimum and the maximum become 300 by 200. The pin also
  // binds the program's own resizes, so set_size() has to call this again with the new size.
  geometry.min_width = geometry.max_width = size.width;
  geometry.min_height = geometry.max_height = size.height;
  gtk_window_set_geometry_hints(window, nullptr, &geometry,
                                static_cast<GdkWindowHints>(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
  gtk_window_set_default_size(window, size.width, size.height);
}

// set_position() divides by this, so it must be at least 1.
int scale_of(GtkWidget* window) { return std::max(1, gtk_widget_get_scale_factor(window)); }

// GTK gives every window of the program the same Wayland app_id (the
// program's name) each time it shows it; each window says its own once the
// surface has its role again.
void name_wayland_surface(GtkWidget* widget, gpointer) {
  GdkWindow* surface = gtk_widget_get_window(widget);
  // On X11 the surface is of another kind, and the class set in surface() identifies the window
  // instead.
  if (surface == nullptr || !GDK_IS_WAYLAND_WINDOW(surface)) return;
  // This handler is connected without a Window as its data, so it reads the label that surface()
  // stored on the widget before connecting it.
  const WindowRole& role =
      window_role(static_cast<const char*>(g_object_get_data(G_OBJECT(widget), "vyn-label")));
  gdk_wayland_window_set_application_id(surface, std::string(role.application_id).c_str());
}

}  // namespace

TopLevelWindows::TopLevelWindows(MainThread& main, Options options)
    : main_(main), options_(std::move(options)) {}

std::expected<std::unique_ptr<TopLevelWindows>, std::string> TopLevelWindows::create(
    MainThread& main, Options options) {
  // std::make_unique cannot reach the private constructor, hence the plain new, owned from the
  // start by the unique_ptr.
  std::unique_ptr<TopLevelWindows> windows(new TopLevelWindows(main, std::move(options)));
  // Must come before build(), because surface() decides from it whether a window becomes a layer
  // surface.
  windows->stacking_ = window_stacking();
  windows->build();
  return windows;
}

TopLevelWindows::~TopLevelWindows() {
  for (auto& [label, window] : windows_) {
    // Disconnected before the destroy, or "destroy" would run forget(), which erases from windows_
    // while this loop is walking it. It also means that contents get no detach() for windows still
    // open at shutdown. Windows closed earlier are no longer in this table, so their destroyed
    // widgets are not touched again.
    g_signal_handlers_disconnect_by_data(window->widget, window.get());
    gtk_widget_destroy(window->widget);
  }
  windows_.clear();
  // Released after the loop, when the widgets whose handlers pointed at these structs are gone.
  closed_windows_.clear();
}

// --- Making the windows ------------------------------------------------------

void TopLevelWindows::build() {
  for (const WindowDefinition& definition : window_definitions()) {
    std::unique_ptr<Window> window = make_window(definition);
    if (visible_at_start(definition)) gtk_widget_show(window->widget);
    // The key is copied from the label while the Window itself stays where it is on the heap; only
    // its ownership moves into the table. The pointers given to the signal handlers therefore
    // remain valid.
    windows_.emplace(window->label, std::move(window));
  }
}

std::unique_ptr<TopLevelWindows::Window> TopLevelWindows::make_window(
    const WindowDefinition& definition) {
  auto window = std::make_unique<Window>();
  window->owner = this;
  window->definition = &definition;
  window->label = std::string(definition.label);
  window->widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  // The order of the steps matters. surface() sets window.layer, which dress() and connect() read,
  // and connect() comes last so that the handlers do not see state changes made while the window
  // is being put together.
  surface(*window);
  dress(*window);
  fill(*window);
  connect(*window);
  return window;
}

void TopLevelWindows::surface(Window& window) {
  GtkWindow* gtk_window = GTK_WINDOW(window.widget);
  // The role is looked up by label and gives the names, the type hint and the layer used below.
  const WindowRole& role = window_role(window.label);
  // What a compositor's or window manager's rules match.
  g_object_set_data_full(G_OBJECT(window.widget), "vyn-label", g_strdup(window.label.c_str()),
                         g_free);
  // Connected to run after GTK's own map handling, since the name has to be put on the surface
  // that mapping has prepared. It runs again on each map, so hiding and showing the window keeps
  // its name.
  g_signal_connect_after(window.widget, "map", G_CALLBACK(&name_wayland_surface), nullptr);
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gtk_window_set_wmclass(gtk_window, std::string(role.application_id).c_str(),
                         std::string(kX11Class).c_str());
  G_GNUC_END_IGNORE_DEPRECATIONS
  gtk_window_set_role(gtk_window, std::string(role.role).c_str());
  gtk_window_set_type_hint(gtk_window, role.x11_type);
  // Both conditions are needed: the desktop must offer layer surfaces and the role must ask for
  // one. Otherwise the window stays an ordinary one, and keep-above is left to the window manager.
  if (stacking_ == WindowStacking::kLayerShell && role.layer != WindowRole::Layer::kNone) {
    make_layer_surface(gtk_window, role);
    window.layer = true;
  }
}

void TopLevelWindows::dress(Window& window) {
  const WindowDefinition& definition = *window.definition;
  GtkWindow* gtk_window = GTK_WINDOW(window.widget);
  gtk_window_set_title(gtk_window, std::string(definition.title).c_str());
  gtk_window_set_decorated(gtk_window, FALSE);
  gtk_window_set_icon(gtk_window, options_.icon);
  gtk_window_set_default_size(gtk_window, definition.size.width, definition.size.height);
  // Comes after the general default size, which it sets again to the same value together with the
  // hints.
  if (!definition.resizable) fix_size(gtk_window, definition.size);
  // A layer surface takes the size its contents ask for, not a default
  // size (and nobody resizes it by hand).
  if (window.layer) {
    gtk_widget_set_size_request(window.widget, definition.size.width, definition.size.height);
  }
  if (definition.transparent) {
    // What the window's contents leave clear shows what is behind it.
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window.widget))) {
      gtk_widget_set_visual(window.widget, visual);
    }
    gtk_widget_set_app_paintable(window.widget, TRUE);
  }
  gtk_window_set_keep_above(gtk_window, definition.always_on_top ? TRUE : FALSE);
  gtk_window_set_skip_taskbar_hint(gtk_window, definition.skip_taskbar ? TRUE : FALSE);
  gtk_window_set_skip_pager_hint(gtk_window, definition.skip_taskbar ? TRUE : FALSE);
  if (definition.centered) gtk_window_set_position(gtk_window, GTK_WIN_POS_CENTER);
  gtk_window_set_focus_on_map(gtk_window, TRUE);
  gtk_window_set_accept_focus(gtk_window, TRUE);
}

void TopLevelWindows::fill(Window& window) {
  if (options_.contents == nullptr) return;
  const WindowDefinition& definition = *window.definition;
  GtkWidget* contents = options_.contents->attach(definition, GTK_WINDOW(window.widget));
  // Without a widget from attach() the window stays empty but is otherwise usable, the same as
  // with no contents.
  if (contents == nullptr) return;
  // A resizable window is kept from shrinking below what its page can lay out.
  if (definition.resizable && definition.minimum_size) {
    // The request is put on the child, and GTK carries it up into the window's own minimum. A
    // window that is not resizable does not need it, as fix_size() already sets its minimum.
    gtk_widget_set_size_request(contents, definition.minimum_size->width,
                                definition.minimum_size->height);
  }
  gtk_container_add(GTK_CONTAINER(window.widget), contents);
  // Showing the child does not show the window; build() or a later show() does that.
  gtk_widget_show(contents);
}

void TopLevelWindows::connect(Window& window) {
  g_signal_connect(window.widget, "window-state-event",
                   G_CALLBACK(&TopLevelWindows::window_state_changed), &window);
  g_signal_connect(window.widget, "destroy", G_CALLBACK(&TopLevelWindows::window_destroyed),
                   &window);
  g_signal_connect(window.widget, "focus-in-event", G_CALLBACK(&TopLevelWindows::window_focused),
                   &window);
  if (window.layer) {
    // GDK delivers just the event kinds a widget has asked for, so without these masks the two
    // drag handlers below could stay silent.
    gtk_widget_add_events(window.widget, GDK_POINTER_MOTION_MASK | GDK_BUTTON_RELEASE_MASK);
    g_signal_connect(window.widget, "motion-notify-event",
                     G_CALLBACK(&TopLevelWindows::layer_drag_moved), &window);
    g_signal_connect(window.widget, "button-release-event",
                     G_CALLBACK(&TopLevelWindows::layer_drag_ended), &window);
  }
}

// The start option can keep the main window hidden but cannot show a window whose definition
// starts hidden.
bool TopLevelWindows::visible_at_start(const WindowDefinition& definition) const {
  const bool hidden_main =
      definition.label == window_label::kMain && options_.main_window == MainWindowAtStart::Hidden;
  return definition.visible_at_start && !hidden_main;
}

// --- What the windows report -------------------------------------------------

gboolean TopLevelWindows::window_state_changed(GtkWidget*, GdkEventWindowState* event,
                                               gpointer data) {
  auto* window = static_cast<Window*>(data);
  const bool maximized = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
  // Tiling to one side sets the tiled bit in the mask, so contents are told again even though
  // maximized is still false. A mere focus change matches neither condition and is not passed on.
  if ((event->changed_mask &
       (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN | GDK_WINDOW_STATE_TILED)) != 0 ||
      maximized != window->last_maximized) {
    window->last_maximized = maximized;
    if (WindowContents* contents = window->owner->options_.contents) {
      contents->state_changed(window->label, maximized);
    }
  }
  // FALSE lets the other handlers of this event run.
  return FALSE;
}

gboolean TopLevelWindows::window_focused(GtkWidget*, GdkEventFocus*, gpointer data) {
  auto* window = static_cast<Window*>(data);
  if (window->owner->options_.on_focus) window->owner->options_.on_focus();
  return FALSE;  // GTK's own focus handling goes on
}

void TopLevelWindows::window_destroyed(GtkWidget*, gpointer data) {
  auto* window = static_cast<Window*>(data);
  window->owner->forget(*window);
}

void TopLevelWindows::forget(Window& window) {
  auto found = windows_.find(window.label);
  // GTK may emit "destroy" more than once for a widget. After the first time the label is missing
  // from the table, or belongs to another Window, and there is nothing left to do.
  if (found == windows_.end() || found->second.get() != &window) return;
  if (options_.contents != nullptr) options_.contents->detach(window.label);
  // Ownership has to move out before the erase, which would otherwise free the Window while
  // close(), a handler or this method still holds a reference to it.
  closed_windows_.push_back(std::move(found->second));
  windows_.erase(found);
}

// --- Window requests ---------------------------------------------------------

TopLevelWindows::Window* TopLevelWindows::find(std::string_view label) {
  // The map compares with std::less<>, so a string_view can be looked up without building a
  // std::string.
  auto found = windows_.find(label);
  return found == windows_.end() ? nullptr : found->second.get();
}

GtkWindow* TopLevelWindows::gtk_window(std::string_view label) {
  Window* window = find(label);
  return window == nullptr ? nullptr : GTK_WINDOW(window->widget);
}

template <typename T, typename Apply>
Outcome<T> TopLevelWindows::on_window(std::string_view label, Apply apply) {
  // The closure gets its own copy of the label instead of a view into the caller's characters.
  std::string name(label);
  return main_.call<T>([this, name, apply]() -> Outcome<T> {
    // The lookup belongs inside the closure: windows_ may be touched on the event-loop thread
    // alone, and the window could be closed between the request and its turn.
    Window* window = find(name);
    if (window == nullptr) return std::unexpected(not_found(name));
    return apply(*window);
  });
}

Status TopLevelWindows::apply(std::string_view label, void (*request)(GtkWindow* window)) {
  return on_window<void>(label, [request](Window& window) -> Status {
    request(GTK_WINDOW(window.widget));
    return ok_status();
  });
}

bool TopLevelWindows::exists(std::string_view label) {
  std::string name(label);
  // A missing window is an answer here and not a failure, so this does not go through on_window().
  // If the call itself fails, the result is also false.
  return main_.call<bool>([this, name]() -> Outcome<bool> { return find(name) != nullptr; })
      .value_or(false);
}

Outcome<bool> TopLevelWindows::is_visible(std::string_view label) {
  return on_window<bool>(label, [](Window& window) -> Outcome<bool> {
    // This is the widget's visible flag, so a minimised window still counts as visible.
    return static_cast<bool>(gtk_widget_get_visible(window.widget));
  });
}

Outcome<bool> TopLevelWindows::is_maximized(std::string_view label) {
  return on_window<bool>(label, [](Window& window) -> Outcome<bool> {
    return static_cast<bool>(gtk_window_is_maximized(GTK_WINDOW(window.widget)));
  });
}

Status TopLevelWindows::show(std::string_view label) {
  return apply(label, [](GtkWindow* window) { gtk_widget_show(GTK_WIDGET(window)); });
}

Status TopLevelWindows::hide(std::string_view label) {
  return apply(label, [](GtkWindow* window) { gtk_widget_hide(GTK_WIDGET(window)); });
}

Status TopLevelWindows::minimize(std::string_view label) {
  return apply(label, gtk_window_iconify);
}

Status TopLevelWindows::unminimize(std::string_view label) {
  return apply(label, gtk_window_deiconify);
}

Status TopLevelWindows::maximize(std::string_view label) {
  return on_window<void>(label, [](Window& window) -> Status {
    // The equal size hints would contradict a maximised size, so the request is refused with a
    // reason.
    if (!window.definition->resizable) return failure("the window is not resizable");
    gtk_window_maximize(GTK_WINDOW(window.widget));
    return ok_status();
  });
}

Status TopLevelWindows::unmaximize(std::string_view label) {
  return apply(label, gtk_window_unmaximize);
}

Status TopLevelWindows::close(std::string_view label) {
  return on_window<void>(label, [](Window& window) -> Status {
    // The handler runs inside this call, so the label is already unknown when close() returns. The
    // reference stays valid because forget() keeps the struct.
    gtk_widget_destroy(window.widget);  // "destroy" moves the window out of the table
    return ok_status();
  });
}

Status TopLevelWindows::focus(std::string_view label) {
  return on_window<void>(label, [](Window& window) -> Status {
    // Presenting a hidden window would also show it, which is left to show().
    if (!gtk_widget_get_visible(window.widget)) return failure("the window is hidden");
    gtk_window_present_with_time(GTK_WINDOW(window.widget), gtk_get_current_event_time());
    // The keys go to what fills the window (the page).
    if (GtkWidget* contents = gtk_bin_get_child(GTK_BIN(window.widget))) {
      gtk_widget_grab_focus(contents);
    }
    return ok_status();
  });
}

Status TopLevelWindows::set_always_on_top(std::string_view label, bool on_top) {
  return on_window<void>(label, [on_top](Window& window) -> Status {
    // A layer surface is above every window already.
    if (!window.layer) gtk_window_set_keep_above(GTK_WINDOW(window.widget), on_top ? TRUE : FALSE);
    return ok_status();
  });
}

Status TopLevelWindows::set_size(std::string_view label, LogicalSize size) {
  return on_window<void>(label, [size](Window& window) -> Status {
    // Zero and negative sizes are refused before anything is changed.
    if (size.width <= 0 || size.height <= 0) return failure("the size must be positive");
    // The pin moves first. With the old minimum and maximum still in place, a resize from 200 by
    // 100 to 44 by 20 would be held at 200 by 100.
    if (!window.definition->resizable) fix_size(GTK_WINDOW(window.widget), size);
    if (window.layer) gtk_widget_set_size_request(window.widget, size.width, size.height);
    gtk_window_resize(GTK_WINDOW(window.widget), size.width, size.height);
    return ok_status();
  });
}

Status TopLevelWindows::set_position(std::string_view label, PhysicalPosition position) {
  return on_window<void>(label, [position](Window& window) -> Status {
    // GTK places windows in logical pixels of the screen's scale.
    const int scale = scale_of(window.widget);
    // The integer division drops the remainder: at scale 2, position 41, 60 becomes 20, 30 in
    // logical pixels.
    if (window.layer) {
      move_layer_surface(GTK_WINDOW(window.widget), position.x / scale, position.y / scale);
    } else {
      gtk_window_move(GTK_WINDOW(window.widget), position.x / scale, position.y / scale);
    }
    return ok_status();
  });
}

Status TopLevelWindows::center(std::string_view label) {
  return on_window<void>(label, [](Window& window) -> Status {
    GtkWindow* gtk_window = GTK_WINDOW(window.widget);
    if (window.layer) {
      centre_layer_surface(gtk_window);
      return ok_status();
    }
    GdkDisplay* display = gtk_widget_get_display(window.widget);
    // A window not yet realized has no surface to locate, so the primary monitor is used, and the
    // first monitor where the display names no primary one.
    GdkWindow* surface = gtk_widget_get_window(window.widget);
    GdkMonitor* monitor = surface != nullptr ? gdk_display_get_monitor_at_window(display, surface)
                                             : gdk_display_get_primary_monitor(display);
    if (monitor == nullptr) monitor = gdk_display_get_monitor(display, 0);
    if (monitor == nullptr) return failure("no monitor to centre on");
    GdkRectangle area;
    gdk_monitor_get_workarea(monitor, &area);
    int width = 0;
    int height = 0;
    gtk_window_get_size(gtk_window, &width, &height);
    // Half of the free space is added to the work area's origin, which keeps the result on the
    // right monitor. An area of 1280 by 800 at 0, 0 and a window of 500 by 420 give 390, 190.
    gtk_window_move(gtk_window, area.x + (area.width - width) / 2,
                    area.y + (area.height - height) / 2);
    return ok_status();
  });
}

// --- Dragging a layer surface ---------------------------------------------------

// No compositor moves a layer surface: the window follows the pointer by
// its margins, holding the pointer (in this program) until the button comes
// up. The compositor reports the pointer within the surface where it was
// when it sent the motion, so each motion moves the surface by how far the
// pointer left the place it holds.
void TopLevelWindows::start_layer_drag(Window& window, GdkSeat* seat, GdkDevice* pointer) {
  GtkWindow* gtk_window = GTK_WINDOW(window.widget);
  GdkWindow* surface = gtk_widget_get_window(window.widget);
  if (surface == nullptr || !layer_surface_position(gtk_window)) return;  // a centred card
  double x = 0;
  double y = 0;
  gdk_window_get_device_position_double(surface, pointer, &x, &y, nullptr);
  // With owner events off, pointer events are reported against this surface and not the page
  // inside it, so later motions use the same coordinates as x and y above.
  if (gdk_seat_grab(seat, surface, GDK_SEAT_CAPABILITY_ALL_POINTING, FALSE, nullptr, nullptr,
                    nullptr, nullptr) != GDK_GRAB_SUCCESS) {
    return;
  }
  // Recorded after the grab has succeeded, so a value here means that a drag is under way and that
  // layer_drag_ended() has a grab to release.
  window.held_at = std::pair(x, y);
}

gboolean TopLevelWindows::layer_drag_moved(GtkWidget*, GdkEventMotion* event, gpointer data) {
  auto* window = static_cast<Window*>(data);
  // With no drag under way the event goes on to the page; during a drag it is consumed.
  if (!window->held_at) return FALSE;
  GtkWindow* gtk_window = GTK_WINDOW(window->widget);
  const auto position = layer_surface_position(gtk_window);
  if (!position) return TRUE;
  // Held at 10, 5 and now reported at 14, 5, the pointer gives dx 4 and dy 0, so a surface at 100,
  // 50 moves to 104, 50. The held place is not updated, so a fraction cut off here still counts in
  // the next motion.
  const int dx = static_cast<int>(event->x - window->held_at->first);
  const int dy = static_cast<int>(event->y - window->held_at->second);
  if (dx != 0 || dy != 0) {
    // Neither coordinate goes below 0, so the surface stops at that edge even if the pointer goes
    // on.
    move_layer_surface(gtk_window, std::max(0, position->first + dx),
                       std::max(0, position->second + dy));
  }
  return TRUE;
}

gboolean TopLevelWindows::layer_drag_ended(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto* window = static_cast<Window*>(data);
  // Releasing another button does not end the drag.
  if (!window->held_at || event->button != 1) return FALSE;
  window->held_at.reset();
  gdk_seat_ungrab(gdk_display_get_default_seat(gtk_widget_get_display(window->widget)));
  return TRUE;
}

// --- The pages' own operations -----------------------------------------------

Outcome<Json> TopLevelWindows::operate(std::string_view label, shared::WindowOperation operation) {
  // Looked up directly, without MainThread, because the caller is already on the event-loop
  // thread. The pointer stays valid even through kClose, thanks to closed_windows_.
  Window* found = find(label);
  if (found == nullptr) return std::unexpected(not_found(label));
  GtkWindow* window = GTK_WINDOW(found->widget);
  using Operation = shared::WindowOperation;
  switch (operation) {
    case Operation::kMinimize:
      gtk_window_iconify(window);
      return Json(nullptr);
    case Operation::kMaximize:
      gtk_window_maximize(window);
      return Json(nullptr);
    case Operation::kUnmaximize:
      gtk_window_unmaximize(window);
      return Json(nullptr);
    case Operation::kToggleMaximize: {
      const bool maximized = gtk_window_is_maximized(window);
      if (maximized) {
        gtk_window_unmaximize(window);
      } else {
        gtk_window_maximize(window);
      }
      // This is the state just asked for, not one read back, since the window manager may apply it
      // later. A window that was not maximised answers true.
      return Json(!maximized);
    }
    case Operation::kIsMaximized:
      return Json(static_cast<bool>(gtk_window_is_maximized(window)));
    case Operation::kClose:
      gtk_widget_destroy(found->widget);  // "destroy" moves the window out of the table
      return Json(nullptr);
    case Operation::kStartDrag: {
      // The press that started this is already over in the page's eyes; the
      // window manager takes the pointer from here.
      GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(found->widget));
      GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
      if (pointer == nullptr) return failure("no pointer to drag with");
      // The request arrives after the press; a button already released must
      // not start a drag that the next click would have to end.
      GdkModifierType buttons{};
      gdk_device_get_state(pointer, gtk_widget_get_window(found->widget), nullptr, &buttons);
      if ((buttons & GDK_BUTTON1_MASK) == 0) return Json(nullptr);
      int x = 0;
      int y = 0;
      if (found->layer) {
        // The answer is null whether or not the drag could start, as start_layer_drag() reports
        // nothing back.
        start_layer_drag(*found, seat, pointer);
        return Json(nullptr);
      }
      // The move drag expects root coordinates, which this call gives, unlike the surface
      // coordinates used for a layer drag.
      gdk_device_get_position(pointer, nullptr, &x, &y);
      gtk_window_begin_move_drag(window, 1, x, y, GDK_CURRENT_TIME);
      return Json(nullptr);
    }
  }
  // Reached just for a value outside the cases above, each of which returns.
  return Json(nullptr);
}

}  // namespace vyn::gtk
