// DesktopHotKeys: the global keys of the Linux desktop, by whatever the
// session offers. On X11 the combinations are grabbed on the root window
// (X11HotKeys). In a Wayland session, which lets no program grab keys, the
// desktop's global shortcuts portal is asked to bind them
// (PortalGlobalShortcuts); where GTK draws on XWayland the X11 grabs are
// made as well, and they see keys only while an X11 window has the focus.
// Once the portal bound the keys, the grabs' presses are left out, so one
// press never arrives twice. The application actions deliver presses too
// (deliver()).
//
// Threading: built, used and destroyed on the GTK event-loop thread, except
// portal_state(), which any thread may call.
#pragma once

#include <gio/gio.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/gtk/portal_global_shortcuts.h"
#include "platform/gtk/x11_hot_keys.h"
#include "platform/hot_keys.h"

namespace vyn::gtk {

enum class SessionType { kX11, kWayland };

// What this process's environment says: Wayland when WAYLAND_DISPLAY is set
// or XDG_SESSION_TYPE is "wayland", whatever GTK draws with.
SessionType current_session_type();

class DesktopHotKeys final : public HotKeys {
 public:
  using PortalState = PortalGlobalShortcuts::State;

  // `bus`: the session bus the portal is asked on (null: no portal).
  // `on_portal_state`: each change of the portal's state, on the event-loop
  // thread.
  DesktopHotKeys(SessionType session, GDBusConnection* bus,
                 std::function<void()> on_portal_state = nullptr);
  ~DesktopHotKeys() override;
  DesktopHotKeys(const DesktopHotKeys&) = delete;
  DesktopHotKeys& operator=(const DesktopHotKeys&) = delete;

  void set_handler(Handler handler) override;
  // Grabs the keys where there is an X11 display; in a Wayland session also
  // asks the portal for it, with the others registered in the same turn of
  // the loop, on the next turn. Fails only with the X11 grab's failure in an
  // X11 session.
  Status register_shortcut(const Shortcut& shortcut) override;

  // Hands a press to the handler as if the keys were pressed (the
  // application actions that stand in for keys).
  void deliver(const Shortcut& shortcut, KeyState state);

  SessionType session() const { return session_; }
  X11HotKeys& x11() { return x11_; }
  // The portal's client, once asked (Wayland sessions); null before and on X11.
  PortalGlobalShortcuts* portal() { return portal_.get(); }

  // Any thread: the portal's state, waiting at most `limit` while it has not
  // answered; kUnavailable on X11, where nothing asks it.
  PortalState portal_state(std::chrono::milliseconds limit = std::chrono::milliseconds(0));

 private:
  void ask_portal();
  void portal_changed();

  const SessionType session_;
  GDBusConnection* bus_;
  std::function<void()> on_portal_state_;
  X11HotKeys x11_;
  Handler handler_;
  std::vector<Shortcut> registered_;
  guint ask_source_ = 0;
  std::unique_ptr<PortalGlobalShortcuts> portal_;

  std::mutex mutex_;
  std::condition_variable changed_;
  PortalState state_;  // guarded by mutex_: the portal's, for other threads
};

}  // namespace vyn::gtk
