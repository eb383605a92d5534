// PortalGlobalShortcuts: global key combinations bound through the XDG
// desktop portal's GlobalShortcuts interface, on desktops that let no
// program take keys itself but offer the portal (KDE Plasma 5.27 and later,
// GNOME 48 and later, Hyprland).
//
// The calls, in order: Registry.Register (the application id, where the
// portal knows that call), CreateSession (with the shortcuts in its options too:
// Plasma 5.27 registers them there and ignores BindShortcuts), ListShortcuts,
// and BindShortcuts only when the desktop does not list every shortcut yet
// (GNOME asks the person then; a listed set asks nothing). The session's
// handle token is fixed, so the desktop keeps the keys the person chose
// across runs. The interface being listed proves nothing: only a session
// that CreateSession made counts, and any failure or refusal on the way
// leaves the shortcuts unavailable, with the reason.
//
// Activated and Deactivated of the session reach the handler as presses and
// releases.
//
// Threading: the GTK event-loop thread only (calls, signals and callbacks).
#pragma once

#include <gio/gio.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/hot_keys.h"

namespace vyn::gtk {

class PortalGlobalShortcuts {
 public:
  struct Binding {
    std::string id;           // stable across runs: the desktop keeps its key by it
    std::string description;  // what the desktop shows the person
    Shortcut shortcut;        // the keys asked for (the person may choose others)
  };
  enum class State {
    kWaiting,      // the desktop has not answered (or asks the person)
    kBound,        // the desktop confirmed the shortcuts
    kUnavailable,  // no portal, no such interface, or a refusal
  };
  using KeyHandler = std::function<void(const Shortcut&, KeyState)>;
  using StateHandler = std::function<void()>;

  // Starts at once on `bus` (kept referenced); `on_key` receives the
  // desktop's presses and releases, `on_state` each change of state().
  PortalGlobalShortcuts(GDBusConnection* bus, std::vector<Binding> bindings, KeyHandler on_key,
                        StateHandler on_state);
  ~PortalGlobalShortcuts();
  PortalGlobalShortcuts(const PortalGlobalShortcuts&) = delete;
  PortalGlobalShortcuts& operator=(const PortalGlobalShortcuts&) = delete;

  State state() const { return state_; }
  // Why the shortcuts are unavailable (kUnavailable only).
  const std::string& reason() const { return reason_; }
  // kBound: the descriptions of the shortcuts the desktop gave no key (one
  // another program holds, or the person cleared).
  std::vector<std::string> without_keys() const;
  // The session's object path, once made.
  const std::string& session_path() const { return session_path_; }

  // The portal's form of a combination ("CTRL+SHIFT+space", "LOGO+ALT+F1").
  static std::string trigger(const Shortcut& shortcut);

  struct Link;  // what outlives this object in the bus's callbacks

 private:
  using Response = std::function<void(guint32 code, GVariant* results)>;
  void start();
  void create_session();
  // Calls `method` of the portal with `parameters`, whose options carry
  // `token` as their handle token, and hands the request's Response on.
  void request(const char* method, GVariant* parameters, const std::string& token,
               Response on_response);
  void listen_to_request(const std::string& path);
  void session_created(guint32 code, GVariant* results);
  void listed(guint32 code, GVariant* results);
  void bound(guint32 code, GVariant* results);
  // Takes the desktop's keys from a(sa{sv}) "shortcuts"; whether it holds
  // every binding.
  bool take_keys(GVariant* results);
  void activated(const std::string& id, KeyState state);
  void settle(State state, std::string reason = {});
  GVariant* shortcuts_variant() const;
  std::string next_token();

  GDBusConnection* bus_;
  std::vector<Binding> bindings_;
  KeyHandler on_key_;
  StateHandler on_state_;
  std::shared_ptr<Link> link_;
  GCancellable* cancellable_;
  State state_ = State::kWaiting;
  std::string reason_;
  std::string session_path_;
  std::string request_path_;
  Response on_response_;
  guint response_subscription_ = 0;
  guint activated_subscription_ = 0;
  guint deactivated_subscription_ = 0;
  guint changed_subscription_ = 0;
  guint answer_timeout_ = 0;
  int tokens_ = 0;
  std::map<std::string, std::string> keys_;  // by binding id: the desktop's description
};

}  // namespace vyn::gtk
