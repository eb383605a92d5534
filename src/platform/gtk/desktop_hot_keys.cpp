/*
 * Funnels global key presses from X11 grabs and from the desktop's portal into one handler through
 * deliver(). A shortcut is grabbed at once and, in a Wayland session with a bus, also listed for a
 * portal request made on a later turn of the event loop. The portal's changes are copied into
 * state_, which portal_state() can wait on from another thread.
 */
#include "platform/gtk/desktop_hot_keys.h"

#include <cstdlib>
#include <string_view>

#include "platform/gtk/desktop_toggles.h"

namespace vyn::gtk {

SessionType current_session_type() {
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const char* type = std::getenv("XDG_SESSION_TYPE");
  // An empty WAYLAND_DISPLAY counts as unset; XDG_SESSION_TYPE then decides.
  if ((wayland != nullptr && *wayland != '\0') ||
      (type != nullptr && std::string_view(type) == "wayland")) {
    return SessionType::kWayland;
  }
  return SessionType::kX11;
}

// Takes its own reference to the bus, so the caller may drop its own. Only a Wayland session with
// a bus starts as kWaiting: elsewhere no answer will come, and portal_state() must not wait for
// one.
DesktopHotKeys::DesktopHotKeys(SessionType session, GDBusConnection* bus,
                               std::function<void()> on_portal_state)
    : session_(session),
      bus_(bus != nullptr ? G_DBUS_CONNECTION(g_object_ref(bus)) : nullptr),
      on_portal_state_(std::move(on_portal_state)),
      state_(session == SessionType::kWayland && bus != nullptr ? PortalState::kWaiting
                                                                : PortalState::kUnavailable) {
  x11_.set_handler([this](const Shortcut& shortcut, KeyState state) {
    // The desktop's own binding of the same keys has them.
    if (portal_ != nullptr && portal_->state() == PortalState::kBound) return;
    deliver(shortcut, state);
  });
}

DesktopHotKeys::~DesktopHotKeys() {
  // The pending idle call holds a bare pointer to this object, so it must not outlive it.
  if (ask_source_ != 0) g_source_remove(ask_source_);
  portal_.reset();
  if (bus_ != nullptr) g_object_unref(bus_);
}

void DesktopHotKeys::set_handler(Handler handler) { handler_ = std::move(handler); }

Status DesktopHotKeys::register_shortcut(const Shortcut& shortcut) {
  Status grabbed = x11_.register_shortcut(shortcut);
  if (session_ == SessionType::kX11) return grabbed;
  registered_.push_back(shortcut);
  // Shortcuts registered in one turn share a request: the second call finds ask_source_ set and
  // only extends registered_.
  if (bus_ != nullptr && portal_ == nullptr && ask_source_ == 0) {
    ask_source_ = g_idle_add(
        [](gpointer self) -> gboolean {
          auto* keys = static_cast<DesktopHotKeys*>(self);
          // G_SOURCE_REMOVE ends this source, so the destructor must not find its id any more.
          keys->ask_source_ = 0;
          keys->ask_portal();
          return G_SOURCE_REMOVE;
        },
        this);
  }
  // Under XWayland a refused grab says nothing about the desktop's keys.
  return ok_status();
}

void DesktopHotKeys::deliver(const Shortcut& shortcut, KeyState state) {
  if (handler_) handler_(shortcut, state);
}

void DesktopHotKeys::ask_portal() {
  std::vector<PortalGlobalShortcuts::Binding> bindings;
  for (const Shortcut& shortcut : registered_) {
    const DesktopToggle* toggle = find_toggle(shortcut);
    bindings.push_back({toggle != nullptr ? std::string(toggle->portal_id) : shortcut.text_form(),
                        toggle != nullptr ? std::string(toggle->description) : shortcut.text_form(),
                        shortcut});
  }
  portal_ = std::make_unique<PortalGlobalShortcuts>(
      bus_, std::move(bindings),
      [this](const Shortcut& shortcut, KeyState state) { deliver(shortcut, state); },
      [this] { portal_changed(); });
}

void DesktopHotKeys::portal_changed() {
  {
    std::lock_guard lock(mutex_);
    state_ = portal_->state();
  }
  changed_.notify_all();
  if (on_portal_state_) on_portal_state_();
}

DesktopHotKeys::PortalState DesktopHotKeys::portal_state(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  // With a limit of 0 this returns the present state without waiting.
  changed_.wait_for(lock, limit, [&] { return state_ != PortalState::kWaiting; });
  return state_;
}

}  // namespace vyn::gtk
