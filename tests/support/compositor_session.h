// CompositorSession: a real Wayland compositor with XWayland for desktop
// tests, as Debian ships them: headless sway (wlroots), mutter (GNOME) and
// kwin_wayland (KDE Plasma), each with a virtual 1280x800 output.
//
// Each session has a runtime folder of its own (XDG_RUNTIME_DIR, removed at
// the end) and a session bus of its own; the compositor, its XWayland and the
// bus are started and stopped by process id (the compositor leads a process
// group, which also holds what it starts), and end with the test program if
// it dies. Every wait is bounded in time. start() enters the session: this
// process's environment then names its Wayland and X11 displays and its bus,
// for GTK and for the programs a test runs (wl-copy, xclip…).
//
// What each compositor needs, handled here:
// - sway refuses to run as root: it runs as "nobody" on a folder owned by
//   that user (root reaches the sockets anyway), and lets root's X11
//   clients in with `xhost +si:localuser:root`.
// - mutter's XWayland asks for the cookie in $XDG_RUNTIME_DIR/.mutter-
//   Xwaylandauth.*: XAUTHORITY names it. Its seat has no keyboard until a
//   remote-desktop session adds a virtual one, and programs that take the
//   clipboard through the keyboard focus (wl-copy) need one: a session is
//   started and held for the compositor's lifetime.
// - the installed kwin_wayland carries a file capability a container may
//   refuse to exec ("Operation not permitted"): a copy without it runs.
//   kwin offers its fake input protocol and its screenshot interface only to
//   programs a desktop entry names with them: the session's own entry names
//   the test program (X-KDE-Wayland-Interfaces, X-KDE-DBUS-Restricted-
//   Interfaces), as a user grants them to a program of theirs.
// - the desktop portal, for the tests that need it (start_desktop_portal()):
//   xdg-desktop-portal and the desktop's back end (kwin: xdg-desktop-portal-
//   kde), started by process id on the session's bus, which activates
//   nothing.
//
// Threading: the test's main thread.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

typedef struct _GDBusConnection GDBusConnection;

namespace vyn::testing {

enum class Compositor { Sway, Mutter, KWin };

// "sway", "mutter", "kwin".
std::optional<Compositor> compositor_named(std::string_view name);
const char* compositor_name(Compositor compositor);
// The program that must be installed for `compositor`.
const char* compositor_program(Compositor compositor);

class CompositorSession {
 public:
  // Starts `compositor` and waits (at most `limit`) until its Wayland
  // display answers and its X11 display lets this process in. The failure
  // text names what did not come up and ends with the compositor's output.
  static std::expected<std::unique_ptr<CompositorSession>, std::string> start(
      Compositor compositor, std::chrono::seconds limit = std::chrono::seconds(30));
  ~CompositorSession();
  CompositorSession(const CompositorSession&) = delete;
  CompositorSession& operator=(const CompositorSession&) = delete;

  Compositor compositor() const { return compositor_; }
  const std::filesystem::path& runtime_folder() const { return runtime_folder_; }
  // The socket's name in the runtime folder (WAYLAND_DISPLAY).
  const std::string& wayland_display() const { return wayland_display_; }
  // ":N" (DISPLAY), and the cookie file for it, if it needs one.
  const std::string& x11_display() const { return x11_display_; }
  const std::string& xauthority() const { return xauthority_; }
  const std::string& bus_address() const { return bus_address_; }
  // What a program of that desktop finds in XDG_CURRENT_DESKTOP.
  const char* current_desktop() const;

  // The variables a program of the session needs, as NAME=value.
  std::vector<std::string> environment() const;
  // mutter only: the remote-desktop session that holds the virtual keyboard
  // (its object path on the session bus, for NotifyKeyboardKeycode), and the
  // connection it belongs to.
  GDBusConnection* remote_desktop_bus() const { return remote_desktop_bus_; }
  const std::string& remote_desktop_session() const { return remote_desktop_session_; }

  // The compositor's process (the leader of its group) and XWayland's.
  pid_t compositor_process() const { return compositor_process_; }
  pid_t xwayland_process() const { return xwayland_; }

  // What the compositor has written so far (its log file).
  std::string log() const;

  // Starts the XDG desktop portal with this desktop's back end and waits (at
  // most `limit`) until it serves on the session bus; stopped with the
  // session. Only kwin's back end (xdg-desktop-portal-kde) is installed
  // here: on the others this fails, saying so. Idempotent.
  std::expected<void, std::string> start_desktop_portal(
      std::chrono::seconds limit = std::chrono::seconds(20));
  // What the portal and its back end have written (their log file).
  std::string portal_log() const;

 private:
  explicit CompositorSession(Compositor compositor) : compositor_(compositor) {}
  std::expected<void, std::string> launch(std::chrono::steady_clock::time_point deadline);
  void stop();

  Compositor compositor_;
  std::filesystem::path runtime_folder_;
  std::string wayland_display_;
  std::string x11_display_;
  std::string xauthority_;
  std::string bus_address_;
  pid_t bus_ = -1;
  pid_t compositor_process_ = -1;
  pid_t xwayland_ = -1;
  std::vector<pid_t> portal_processes_;
  GDBusConnection* remote_desktop_bus_ = nullptr;
  std::string remote_desktop_session_;
};

}  // namespace vyn::testing
