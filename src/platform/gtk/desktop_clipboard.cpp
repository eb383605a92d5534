/*
 * Turns GTK's callback requests into calls that return an answer. A read chains up to three
 * requests on the event loop: the offered targets, the password hint if there is one, then the
 * text. One heap-allocated Done travels through them as user data, and whichever callback ends the
 * chain calls and deletes it. Owner signals, this program's own writes and check_now() all meet in
 * report_change(), which runs the handler under handler_mutex_.
 */
#include "platform/gtk/desktop_clipboard.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
// Xlib names a macro after a common word; the platform type is meant below.
#undef Status

namespace vyn::gtk {
namespace {

using TextAnswer = Outcome<std::optional<std::string>>;
using Done = std::function<void(TextAnswer)>;

GtkClipboard* system_clipboard() {
  return gtk_clipboard_get_for_display(gdk_display_get_default(), GDK_SELECTION_CLIPBOARD);
}

// Takes ownership of `done`. Null text becomes an empty optional, while "" stays a present, empty
// string, so callers can tell no text from empty text.
void request_text(Done* done) {
  gtk_clipboard_request_text(
      system_clipboard(),
      [](GtkClipboard*, const gchar* text, gpointer data) {
        auto* finish = static_cast<Done*>(data);
        if (text == nullptr) {
          (*finish)(std::optional<std::string>());
        } else {
          (*finish)(std::optional<std::string>(text));
        }
        delete finish;
      },
      done);
}

}  // namespace

DesktopClipboard::DesktopClipboard(MainThread& main) : main_(main) {
  // Only X11 tells every client of every new owner; a Wayland compositor
  // tells only the focused one, so there every read asks.
  GdkDisplay* display = gdk_display_get_default();
  if (display != nullptr && GDK_IS_X11_DISPLAY(display) &&
      gdk_display_supports_selection_notification(display)) {
    owner_handler_ = g_signal_connect(system_clipboard(), "owner-change",
                                      G_CALLBACK(&DesktopClipboard::owner_changed), this);
    follows_owner_ = true;
  }
}

DesktopClipboard::~DesktopClipboard() {
  // The signal carries a raw `this`, and GTK's clipboard object outlives this one: left connected,
  // the next owner change would call into a destroyed object. 0 means the constructor never
  // connected.
  if (owner_handler_ != 0) g_signal_handler_disconnect(system_clipboard(), owner_handler_);
}

void DesktopClipboard::owner_changed(GtkClipboard*, GdkEvent*, gpointer self) {
  static_cast<DesktopClipboard*>(self)->report_change();
}

void DesktopClipboard::report_change() {
  // Held during the call, so once set_change_handler() returns, the old handler is neither running
  // nor run again. The handler must not call set_change_handler() itself, as std::mutex is not
  // recursive.
  std::lock_guard lock(handler_mutex_);
  if (changed_) changed_();
}

void DesktopClipboard::check_now() {
  if (follows_owner_) report_change();
}

void DesktopClipboard::set_change_handler(std::function<void()> changed) {
  std::lock_guard lock(handler_mutex_);
  changed_ = std::move(changed);
}

TextAnswer DesktopClipboard::read_text() {
  return main_.call_async<std::optional<std::string>>([](Done done) {
    // First the offered targets: a secret from a password manager is left
    // alone, and a clipboard without text needs no second round trip.
    gtk_clipboard_request_targets(
        system_clipboard(),
        [](GtkClipboard*, GdkAtom* targets, gint count, gpointer data) {
          // GTK's callbacks are plain functions with one pointer of user data and run after the
          // starting lambda has returned, hence the Done on the heap. Each path below must either
          // call and delete it or hand it on, exactly once.
          auto* finish = static_cast<Done*>(data);
          bool has_text = targets != nullptr && gtk_targets_include_text(targets, count);
          bool has_hint = false;
          const GdkAtom hint = gdk_atom_intern_static_string(kPasswordManagerHint);
          // Atoms are interned, so comparing them compares the names. A failed request has no
          // positive count and skips the loop.
          for (gint i = 0; i < count; ++i) has_hint = has_hint || targets[i] == hint;
          if (!has_text) {
            (*finish)(std::optional<std::string>());
            delete finish;
            return;
          }
          if (!has_hint) {
            request_text(finish);
            return;
          }
          gtk_clipboard_request_contents(
              system_clipboard(), hint,
              [](GtkClipboard*, GtkSelectionData* selection, gpointer data) {
                auto* finish = static_cast<Done*>(data);
                const guchar* bytes = gtk_selection_data_get_data(selection);
                const gint length = gtk_selection_data_get_length(selection);
                std::string value;
                // A failed request has a negative length, which would become a huge size in the
                // cast.
                if (bytes != nullptr && length > 0) {
                  value.assign(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
                }
                // Owners may end the value with a newline, a NUL or both: "secret\n\0" loses two
                // characters and matches "secret" below.
                while (!value.empty() && (value.back() == '\0' || value.back() == '\n')) {
                  value.pop_back();
                }
                if (value == "secret") {
                  (*finish)(std::optional<std::string>());
                  delete finish;
                  return;
                }
                request_text(finish);
              },
              finish);
        },
        new Done(std::move(done)));
  });
}

Status DesktopClipboard::write_text(std::string_view text) {
  // The view does not own its characters, so the lambda carries its own copy to the event-loop
  // thread.
  std::string copy(text);
  return main_.call<void>([this, copy = std::move(copy)]() -> Status {
    GtkClipboard* clipboard = system_clipboard();
    if (clipboard == nullptr) return failure("no clipboard on this display");
    gtk_clipboard_set_text(clipboard, copy.data(), static_cast<gint>(copy.size()));
    // Null with a count of 0 marks every offered target as storable.
    gtk_clipboard_set_can_store(clipboard, nullptr, 0);
    wrote_ = true;
    // The history records what this program copies like any other copy,
    // without waiting for the display's report of the new owner.
    report_change();
    return ok_status();
  });
}

void DesktopClipboard::store_for_exit() {
  if (!wrote_) return;
  GtkClipboard* clipboard = system_clipboard();
  if (clipboard != nullptr && gtk_clipboard_get_owner(clipboard) != nullptr) {
    gtk_clipboard_store(clipboard);
  }
}

}  // namespace vyn::gtk
