#include "platform/gtk/desktop_clipboard.h"

#include <X11/Xatom.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <memory>
// Xlib names a macro after a common word; the platform type is meant below.
#undef Status

namespace vyn::gtk {
namespace {

using TextAnswer = Outcome<std::optional<std::string>>;
using Done = std::function<void(TextAnswer)>;

void request_text(GtkClipboard* clipboard, Done* done) {
  gtk_clipboard_request_text(
      clipboard,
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

// What the X11 owner offers, judged by its types: a secret from a password
// manager is left alone, and a clipboard without text needs no second round
// trip.
enum class Offered { NoText, Secret, Text };
using Judged = std::function<void(Offered)>;

void request_offered(GtkClipboard* clipboard, Judged judged) {
  gtk_clipboard_request_targets(
      clipboard,
      [](GtkClipboard* clipboard, GdkAtom* targets, gint count, gpointer data) {
        std::unique_ptr<Judged> finish(static_cast<Judged*>(data));
        const bool has_text = targets != nullptr && gtk_targets_include_text(targets, count);
        bool has_hint = false;
        const GdkAtom hint = gdk_atom_intern_static_string(kPasswordManagerHint);
        for (gint i = 0; i < count; ++i) has_hint = has_hint || targets[i] == hint;
        if (!has_text || !has_hint) {
          (*finish)(has_text ? Offered::Text : Offered::NoText);
          return;
        }
        gtk_clipboard_request_contents(
            clipboard, hint,
            [](GtkClipboard*, GtkSelectionData* selection, gpointer data) {
              std::unique_ptr<Judged> finish(static_cast<Judged*>(data));
              const guchar* bytes = gtk_selection_data_get_data(selection);
              const gint length = gtk_selection_data_get_length(selection);
              std::string value;
              if (bytes != nullptr && length > 0) {
                value.assign(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
              }
              while (!value.empty() && (value.back() == '\0' || value.back() == '\n')) {
                value.pop_back();
              }
              (*finish)(value == "secret" ? Offered::Secret : Offered::Text);
            },
            finish.release());
      },
      new Judged(std::move(judged)));
}

// Whether a window of an X11 program has the focus, as the window manager
// tells X11 programs (_NET_ACTIVE_WINDOW on the root window; none while a
// Wayland window has it).
bool x11_window_focused(GdkDisplay* display) {
  Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long left = 0;
  unsigned char* data = nullptr;
  gdk_x11_display_error_trap_push(display);
  const int got =
      XGetWindowProperty(xdisplay, DefaultRootWindow(xdisplay),
                         gdk_x11_get_xatom_by_name_for_display(display, "_NET_ACTIVE_WINDOW"), 0, 1,
                         False, XA_WINDOW, &type, &format, &count, &left, &data);
  gdk_x11_display_error_trap_pop_ignored(display);
  const bool focused = got == Success && data != nullptr && type == XA_WINDOW && format == 32 &&
                       count == 1 && *reinterpret_cast<const unsigned long*>(data) != 0;
  if (data != nullptr) XFree(data);
  return focused;
}

}  // namespace

DesktopClipboard::DesktopClipboard(MainThread& main)
    : main_(main), x11_reads_(std::make_shared<WaitingReads>()) {
  data_control_ = DataControlClipboard::connect(main);
  display_ = gdk_display_get_default();
  if (display_ != nullptr && !GDK_IS_X11_DISPLAY(display_)) {
    // GTK's Wayland clipboard hears of copies only while a window of the
    // program has the focus. XWayland's X11 display hears of every X11 copy,
    // and of every Wayland copy too where the compositor passes them on.
    const char* x11_name = std::getenv("DISPLAY");
    if (x11_name != nullptr && *x11_name != '\0') {
      xwayland_display_ = gdk_display_open(x11_name);
      if (xwayland_display_ != nullptr && GDK_IS_X11_DISPLAY(xwayland_display_)) {
        display_ = xwayland_display_;
      }
    }
  }
  // X11 tells every client of every new owner.
  if (display_ != nullptr && GDK_IS_X11_DISPLAY(display_) &&
      gdk_display_supports_selection_notification(display_)) {
    owner_handler_ = g_signal_connect(gtk_clipboard(), "owner-change",
                                      G_CALLBACK(&DesktopClipboard::owner_changed), this);
    follows_owner_ = true;
    reader_ = display_ == xwayland_display_ ? Reader::XWayland : Reader::X11;
  }
  if (data_control_) {
    // Data control hears of every Wayland copy; the compositors that offer it
    // (wlroots, kwin) pass an X11 copy on to Wayland only while an X11
    // window has the focus, so the X11 side above still reports those.
    reader_ = Reader::DataControl;
    follows_owner_ = true;
    data_control_->set_change_handler([this] {
      newest_ = Side::Wayland;
      report_change();
    });
  }
}

DesktopClipboard::~DesktopClipboard() {
  end_waiting_reads();
  if (owner_handler_ != 0) g_signal_handler_disconnect(gtk_clipboard(), owner_handler_);
  data_control_.reset();
  if (xwayland_display_ != nullptr) gdk_display_close(xwayland_display_);
}

GtkClipboard* DesktopClipboard::gtk_clipboard() const {
  if (display_ == nullptr) return nullptr;
  return gtk_clipboard_get_for_display(display_, GDK_SELECTION_CLIPBOARD);
}

void DesktopClipboard::owner_changed(GtkClipboard*, GdkEvent* event, gpointer self) {
  auto* clipboard = static_cast<DesktopClipboard*>(self);
  clipboard->newest_ = Side::X11;
  clipboard->report_change();
  // The owner went away (its window or its connection): a read sent to it
  // gets no answer, so it ends now and the report above reads again.
  if (event->owner_change.reason != GDK_OWNER_CHANGE_NEW_OWNER) clipboard->end_waiting_reads();
}

void DesktopClipboard::end_waiting_reads() {
  x11_reads_->end_all(kOwnerWentAway);
  // sway and kwin pass an X11 copy on to Wayland while an X11 window has
  // the focus; reading it there, they ask the X11 owner in turn and keep
  // the pipe open when it exits without answering.
  if (data_control_) data_control_->end_reads();
}

void DesktopClipboard::report_change() {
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
  // The side that announced the newest copy has it.
  if (data_control_ && (owner_handler_ == 0 || newest_ == Side::Wayland)) {
    if (owner_handler_ != 0) {
      const Outcome<bool> secret = x11_secret_while_focused();
      if (!secret) return std::unexpected(secret.error());
      if (*secret) return std::optional<std::string>();
    }
    return data_control_->read_text();
  }
  return main_.call_async<std::optional<std::string>>([this](Done done) {
    GtkClipboard* clipboard = gtk_clipboard();
    if (clipboard == nullptr) {
      done(failure("no clipboard on this display"));
      return;
    }
    done = x11_reads_->enter(std::move(done));
    request_offered(clipboard, [clipboard, done](Offered offered) {
      if (offered != Offered::Text) {
        done(std::optional<std::string>());
        return;
      }
      request_text(clipboard, new Done(done));
    });
  });
}

Outcome<bool> DesktopClipboard::x11_secret_while_focused() {
  return main_.call_async<bool>([this](std::function<void(Outcome<bool>)> done) {
    GtkClipboard* clipboard = gtk_clipboard();
    if (clipboard == nullptr || !x11_window_focused(display_)) {
      done(false);
      return;
    }
    done = x11_reads_->enter(std::move(done));
    request_offered(clipboard, [done](Offered offered) { done(offered == Offered::Secret); });
  });
}

Status DesktopClipboard::write_text(std::string_view text) {
  // The compositor announces the new selection, which reports the copy.
  if (data_control_) return data_control_->write_text(text);
  std::string copy(text);
  return main_.call<void>([this, copy = std::move(copy)]() -> Status {
    GtkClipboard* clipboard = gtk_clipboard();
    if (clipboard == nullptr) return failure("no clipboard on this display");
    gtk_clipboard_set_text(clipboard, copy.data(), static_cast<gint>(copy.size()));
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
  GtkClipboard* clipboard = gtk_clipboard();
  if (clipboard != nullptr && gtk_clipboard_get_owner(clipboard) != nullptr) {
    gtk_clipboard_store(clipboard);
  }
}

}  // namespace vyn::gtk
