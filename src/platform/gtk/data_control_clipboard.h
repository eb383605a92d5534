// DataControlClipboard: the CLIPBOARD selection of a Wayland session through
// the compositor's data-control protocol (ext_data_control_v1, or the wlroots
// zwlr_data_control_manager_v1 before it), on a Wayland connection of this
// program's own, whatever backend GTK draws its windows with.
//
// Data control is made for clipboard managers: the compositor tells the
// client of every new selection even when none of its surfaces has the
// focus, and lets it set the selection without one. So every copy in any
// program is reported at once, and what this program copies is served from
// here until another program takes the clipboard.
//
// The connection is watched from the GLib main loop (an fd source on the
// display's descriptor): no polling. A read asks the current owner through a
// pipe read on the loop, bounded in size and time, never blocking it. An
// offer that carries the password managers' "x-kde-passwordManagerHint"
// holding "secret" is never read. Nothing of the clipboard is kept between
// reads.
//
// Threading: built and destroyed on the GTK event-loop thread; read_text()
// and write_text() may be called from any other thread.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/gtk/main_thread.h"
#include "platform/status.h"
#include "platform/system_clipboard.h"

namespace vyn::gtk {

class DataControlClipboard final {
 public:
  // Connects to the compositor WAYLAND_DISPLAY names. nullptr when there is
  // none, or it offers no data-control protocol (or no seat).
  static std::unique_ptr<DataControlClipboard> connect(MainThread& main);
  ~DataControlClipboard();
  DataControlClipboard(const DataControlClipboard&) = delete;
  DataControlClipboard& operator=(const DataControlClipboard&) = delete;

  Outcome<std::optional<std::string>> read_text();
  Status write_text(std::string_view text);
  // The text and the image of the selection (an image of a type the history
  // reads, at most SystemClipboard::kMaxOfferedImageBytes; a larger one
  // comes with its size only), and its HTML for an image without text.
  Outcome<ClipboardContent> read();
  // Offers `png` as image/png.
  Status write_image(std::string_view png);
  // `changed` runs on the event-loop thread at every new selection.
  void set_change_handler(std::function<void()> changed);
  // Event-loop thread: ends the reads still waiting for an owner's answer,
  // with a failure, when that owner is known to have gone: the compositor
  // keeps the pipe open while it waits in turn for an X11 program whose copy
  // it passed on to Wayland, even after that program exited.
  void end_reads();

  // The protocol in use: "ext_data_control_manager_v1" or
  // "zwlr_data_control_manager_v1".
  const char* protocol() const;

  struct State;  // the Wayland objects, event-loop thread only

 private:
  explicit DataControlClipboard(MainThread& main, std::unique_ptr<State> state);
  void report_change();

  MainThread& main_;
  std::unique_ptr<State> state_;
  std::mutex handler_mutex_;       // held while the handler is replaced or runs
  std::function<void()> changed_;  // guarded by handler_mutex_
};

}  // namespace vyn::gtk
