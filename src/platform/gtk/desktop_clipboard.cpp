#include "platform/gtk/desktop_clipboard.h"

#include <gtk/gtk.h>

namespace vyn::gtk {
namespace {

using TextAnswer = Outcome<std::optional<std::string>>;
using Done = std::function<void(TextAnswer)>;

GtkClipboard* system_clipboard() {
  return gtk_clipboard_get_for_display(gdk_display_get_default(), GDK_SELECTION_CLIPBOARD);
}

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

TextAnswer DesktopClipboard::read_text() {
  return main_.call_async<std::optional<std::string>>([](Done done) {
    // First the offered targets: a secret from a password manager is left
    // alone, and a clipboard without text needs no second round trip.
    gtk_clipboard_request_targets(
        system_clipboard(),
        [](GtkClipboard*, GdkAtom* targets, gint count, gpointer data) {
          auto* finish = static_cast<Done*>(data);
          bool has_text = targets != nullptr && gtk_targets_include_text(targets, count);
          bool has_hint = false;
          const GdkAtom hint = gdk_atom_intern_static_string(kPasswordManagerHint);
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
                if (bytes != nullptr && length > 0) {
                  value.assign(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
                }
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
  std::string copy(text);
  return main_.call<void>([this, copy = std::move(copy)]() -> Status {
    GtkClipboard* clipboard = system_clipboard();
    if (clipboard == nullptr) return failure("no clipboard on this display");
    gtk_clipboard_set_text(clipboard, copy.data(), static_cast<gint>(copy.size()));
    gtk_clipboard_set_can_store(clipboard, nullptr, 0);
    wrote_ = true;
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
