#include "platform/gtk/desktop_clipboard.h"

#include <X11/Xatom.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/linux/clipboard_types.h"
// Xlib names a macro after a common word; the platform type is meant below.
#undef Status

namespace vyn::gtk {
namespace {

using TextAnswer = Outcome<std::optional<std::string>>;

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
    if (x11_name != nullptr && *x11_name != '\0') xwayland_ = X11Clipboard::connect(main, x11_name);
  }
  if (xwayland_) {
    xwayland_->set_change_handler([this](X11Clipboard::Change change) {
      x11_owner_changed(change == X11Clipboard::Change::NewOwner ? OwnerChange::NewOwner
                                                                 : OwnerChange::OwnerGone);
    });
    follows_owner_ = true;
    reader_ = Reader::XWayland;
  } else if (display_ != nullptr && GDK_IS_X11_DISPLAY(display_) &&
             gdk_display_supports_selection_notification(display_)) {
    // X11 tells every client of every new owner.
    owner_handler_ = g_signal_connect(gtk_clipboard(), "owner-change",
                                      G_CALLBACK(&DesktopClipboard::owner_changed), this);
    follows_owner_ = true;
    reader_ = Reader::X11;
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
  xwayland_.reset();
}

GtkClipboard* DesktopClipboard::gtk_clipboard() const {
  if (display_ == nullptr) return nullptr;
  return gtk_clipboard_get_for_display(display_, GDK_SELECTION_CLIPBOARD);
}

void DesktopClipboard::owner_changed(GtkClipboard*, GdkEvent* event, gpointer self) {
  static_cast<DesktopClipboard*>(self)->x11_owner_changed(
      event->owner_change.reason == GDK_OWNER_CHANGE_NEW_OWNER ? OwnerChange::NewOwner
                                                               : OwnerChange::OwnerGone);
}

void DesktopClipboard::x11_owner_changed(OwnerChange change) {
  newest_ = Side::X11;
  report_change();
  // The owner went away (its window or its connection): a read sent to it
  // gets no answer, so it ends now and the report above reads again.
  if (change == OwnerChange::OwnerGone) end_waiting_reads();
}

void DesktopClipboard::end_waiting_reads() {
  x11_reads_->end_all(kOwnerWentAway);
  if (xwayland_) xwayland_->end_reads();
  // sway and kwin pass an X11 copy on to Wayland while an X11 window has
  // the focus; reading it there, they ask the X11 owner in turn and keep
  // the pipe open when it exits without answering.
  if (data_control_) data_control_->end_reads();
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

namespace {

using ContentAnswer = Outcome<ClipboardContent>;

// One read of GTK's clipboard, a chain of GTK's asynchronous requests on
// the event loop: the offered targets, the password manager's hint, the
// image, the text, then (for an image without text) the HTML.
class Reading {
 public:
  enum class Scope { TextOnly, TextAndImage };

  static void start(GtkClipboard* clipboard, Scope scope, std::function<void(ContentAnswer)> done) {
    auto* reading = new Reading(clipboard, scope, std::move(done));
    gtk_clipboard_request_targets(clipboard, &Reading::got_targets, reading);
  }

 private:
  Reading(GtkClipboard* clipboard, Scope scope, std::function<void(ContentAnswer)> done)
      : clipboard_(clipboard), scope_(scope), done_(std::move(done)) {}

  void finish() {
    done_(std::move(content_));
    delete this;
  }

  static std::string bytes_of(GtkSelectionData* selection) {
    const guchar* bytes = gtk_selection_data_get_data(selection);
    const gint length = gtk_selection_data_get_length(selection);
    if (bytes == nullptr || length <= 0) return {};
    return std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
  }

  static void got_targets(GtkClipboard*, GdkAtom* targets, gint count, gpointer data) {
    auto* reading = static_cast<Reading*>(data);
    std::vector<std::string> names;
    bool has_hint = false;
    const GdkAtom hint = gdk_atom_intern_static_string(kPasswordManagerHint);
    for (gint i = 0; i < count; ++i) {
      has_hint = has_hint || targets[i] == hint;
      gchar* name = gdk_atom_name(targets[i]);
      if (name == nullptr) continue;
      names.emplace_back(name);
      g_free(name);
      if (is_html_type(names.back())) reading->html_target_ = targets[i];
    }
    reading->has_text_ = targets != nullptr && gtk_targets_include_text(targets, count);
    if (reading->scope_ == Scope::TextAndImage) reading->image_type_ = best_image_type(names);
    if (!reading->has_text_ && !reading->image_type_) return reading->finish();
    if (!has_hint) return reading->read_image();
    // A password manager's copy: its hint first, and a secret is left alone.
    gtk_clipboard_request_contents(
        reading->clipboard_, hint,
        [](GtkClipboard*, GtkSelectionData* selection, gpointer data) {
          auto* reading = static_cast<Reading*>(data);
          std::string value = bytes_of(selection);
          while (!value.empty() && (value.back() == '\0' || value.back() == '\n')) {
            value.pop_back();
          }
          if (value == "secret") return reading->finish();
          reading->read_image();
        },
        reading);
  }

  void read_image() {
    if (!image_type_) return read_text();
    gtk_clipboard_request_contents(
        clipboard_, gdk_atom_intern(image_type_->c_str(), FALSE),
        [](GtkClipboard*, GtkSelectionData* selection, gpointer data) {
          auto* reading = static_cast<Reading*>(data);
          std::string bytes = bytes_of(selection);
          if (!bytes.empty()) {
            const uint64_t size = bytes.size();
            // X11 hands the whole of it over before its size is known.
            if (size > SystemClipboard::kMaxOfferedImageBytes) bytes.clear();
            reading->content_.image = OfferedImage{std::move(bytes), *reading->image_type_, size};
          }
          reading->read_text();
        },
        this);
  }

  void read_text() {
    if (!has_text_) return read_html();
    gtk_clipboard_request_text(
        clipboard_,
        [](GtkClipboard*, const gchar* text, gpointer data) {
          auto* reading = static_cast<Reading*>(data);
          if (text != nullptr) reading->content_.text = std::string(text);
          reading->read_html();
        },
        this);
  }

  void read_html() {
    if (!content_.image || content_.text || html_target_ == GDK_NONE) return finish();
    gtk_clipboard_request_contents(
        clipboard_, html_target_,
        [](GtkClipboard*, GtkSelectionData* selection, gpointer data) {
          auto* reading = static_cast<Reading*>(data);
          std::string html = bytes_of(selection);
          if (!html.empty()) reading->content_.html = html_as_utf8(html);
          reading->finish();
        },
        this);
  }

  GtkClipboard* clipboard_;
  Scope scope_;
  std::function<void(ContentAnswer)> done_;
  bool has_text_ = false;
  std::optional<std::string> image_type_;
  GdkAtom html_target_ = GDK_NONE;
  ClipboardContent content_;
};

// What this program put on the clipboard as an image, until another
// program takes it.
struct HeldImage {
  std::string png;
};

}  // namespace

Outcome<ClipboardContent> DesktopClipboard::read_content(Scope scope) {
  // The side that announced the newest copy has it.
  const bool x11_side = owner_handler_ != 0 || xwayland_ != nullptr;
  if (data_control_ && (!x11_side || newest_ == Side::Wayland)) {
    if (x11_side) {
      const Outcome<bool> secret = x11_secret_while_focused();
      if (!secret) return std::unexpected(secret.error());
      if (*secret) return ClipboardContent{};
    }
    if (scope == Scope::TextAndImage) return data_control_->read();
    auto text = data_control_->read_text();
    if (!text) return std::unexpected(text.error());
    return ClipboardContent{.text = std::move(*text)};
  }
  if (xwayland_) {
    if (scope == Scope::TextAndImage) return xwayland_->read();
    auto text = xwayland_->read_text();
    if (!text) return std::unexpected(text.error());
    return ClipboardContent{.text = std::move(*text)};
  }
  return main_.call_async<ClipboardContent>([this, scope](std::function<void(ContentAnswer)> done) {
    GtkClipboard* clipboard = gtk_clipboard();
    if (clipboard == nullptr) {
      done(failure("no clipboard on this display"));
      return;
    }
    done = x11_reads_->enter(std::move(done));
    Reading::start(
        clipboard,
        scope == Scope::TextAndImage ? Reading::Scope::TextAndImage : Reading::Scope::TextOnly,
        std::move(done));
  });
}

TextAnswer DesktopClipboard::read_text() {
  auto content = read_content(Scope::TextOnly);
  if (!content) return std::unexpected(content.error());
  return std::move(content->text);
}

Outcome<ClipboardContent> DesktopClipboard::read() { return read_content(Scope::TextAndImage); }

Status DesktopClipboard::write_image(std::string_view png, uint32_t, uint32_t) {
  // The compositor announces the new selection, which reports the copy.
  if (data_control_) return data_control_->write_image(png);
  if (xwayland_) {
    Status written = xwayland_->write_image(png);
    // Recorded at once, as below.
    if (written) report_change();
    return written;
  }
  std::string copy(png);
  return main_.call<void>([this, copy = std::move(copy)]() mutable -> Status {
    GtkClipboard* clipboard = gtk_clipboard();
    if (clipboard == nullptr) return failure("no clipboard on this display");
    static const GtkTargetEntry kTargets[] = {{const_cast<gchar*>("image/png"), 0, 0}};
    auto* held = new HeldImage{std::move(copy)};
    const gboolean taken = gtk_clipboard_set_with_data(
        clipboard, kTargets, G_N_ELEMENTS(kTargets),
        [](GtkClipboard*, GtkSelectionData* selection, guint, gpointer data) {
          const std::string& png = static_cast<HeldImage*>(data)->png;
          gtk_selection_data_set(selection, gdk_atom_intern_static_string("image/png"), 8,
                                 reinterpret_cast<const guchar*>(png.data()),
                                 static_cast<gint>(png.size()));
        },
        [](GtkClipboard*, gpointer data) { delete static_cast<HeldImage*>(data); }, held);
    if (!taken) {
      delete held;
      return failure("the display refused the clipboard");
    }
    gtk_clipboard_set_can_store(clipboard, kTargets, G_N_ELEMENTS(kTargets));
    wrote_ = true;
    report_change();
    return ok_status();
  });
}

Outcome<bool> DesktopClipboard::x11_secret_while_focused() {
  if (xwayland_) return xwayland_->secret_while_focused();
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
  if (xwayland_) {
    Status written = xwayland_->write_text(text);
    // Recorded at once, as below.
    if (written) report_change();
    return written;
  }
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
