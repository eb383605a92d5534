// X11Clipboard: the CLIPBOARD selection of an X11 display (XWayland's, under
// a Wayland compositor) on an X11 connection of this program's own, with
// plain Xlib and XFixes, for when GTK draws its windows on Wayland.
//
// Not through a second GdkDisplay: GTK 3 keeps a display of another backend
// beside its default one only in part. A GdkX11Display opened next to GTK's
// Wayland display handles XInput 2 device property events (XWayland sends
// them whenever an input device changes) by looking an atom up on the
// default display, which it takes for an X11 one, and the program dies of a
// segmentation fault. Here GDK never sees an X11 event.
//
// XFixes tells of every new owner and of every owner that goes away; the
// connection is watched from the GLib main loop (a source on its
// descriptor): no polling. A read asks the owner for its types, then for the
// password managers' "x-kde-passwordManagerHint" where offered (a secret is
// never read), then for the image (by MIME type, never SVG), the text and,
// for an image without text, its HTML, each answer read on the loop (also
// in pieces, for an owner that sends a large answer incrementally), bounded
// in size and time, never blocking it. What this program copies (a text, or
// an image as image/png) is served from here until another program takes
// the clipboard.
//
// Threading: built and destroyed on the GTK event-loop thread; read_text(),
// read(), secret_while_focused(), write_text() and write_image() may be
// called from any other thread.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/gtk/main_thread.h"
#include "platform/status.h"
#include "platform/system_clipboard.h"

namespace vyn::gtk {

// The property of this program's own windows that the owner's answers are
// written to.
inline constexpr const char* kX11AnswerProperty = "VYN_SELECTION";
// What reads and copies answer once the X11 display closed the connection.
inline constexpr const char* kX11ConnectionLost = "the X11 display closed the clipboard connection";

class X11Clipboard final {
 public:
  // What XFixes reported.
  enum class Change { NewOwner, OwnerGone };

  // Connects to the X11 display `name`. nullptr when it cannot be opened or
  // has no XFixes.
  static std::unique_ptr<X11Clipboard> connect(MainThread& main, const char* name);
  ~X11Clipboard();
  X11Clipboard(const X11Clipboard&) = delete;
  X11Clipboard& operator=(const X11Clipboard&) = delete;

  // The text on the clipboard; no text when there is none or it is a
  // password manager's secret; a failure when the owner answers badly or
  // not in time, or the connection is gone.
  Outcome<std::optional<std::string>> read_text();
  // The text and the image on the clipboard (and the HTML offered beside an
  // image without text), as the owner sent them; nothing at all for a
  // password manager's secret. An image larger than
  // SystemClipboard::kMaxOfferedImageBytes comes without its bytes, with a
  // size above that.
  Outcome<ClipboardContent> read();
  // Whether a window of an X11 program has the focus (as the window manager
  // tells X11 programs: _NET_ACTIVE_WINDOW) and the clipboard holds a
  // password manager's secret.
  Outcome<bool> secret_while_focused();
  // Takes the clipboard and serves `text` until another program takes it.
  Status write_text(std::string_view text);
  // Takes the clipboard and serves `png` as image/png until another program
  // takes it.
  Status write_image(std::string_view png);
  // `changed` runs on the event-loop thread at every report.
  void set_change_handler(std::function<void(Change)> changed);
  // Event-loop thread: ends the reads still waiting for an owner's answer,
  // with a failure, when that owner is known to have gone (an owner that
  // exits before it answers never does).
  void end_reads();

  struct State;  // the X11 connection and transfers, event-loop thread only

 private:
  X11Clipboard(MainThread& main, std::unique_ptr<State> state);
  void report_change(Change change);

  MainThread& main_;
  std::unique_ptr<State> state_;
  std::mutex handler_mutex_;             // held while the handler is replaced or runs
  std::function<void(Change)> changed_;  // guarded by handler_mutex_
};

}  // namespace vyn::gtk
