/*
 * Carries one folder question from a waiting thread to a native GTK dialog and its answer back.
 * choose_folder() queues show() on the event loop and waits; show() keeps the callback in done_
 * and returns, and responded() calls it later. dialog_ and done_ are filled and emptied together,
 * so a non-null dialog_ means a question is still pending.
 */
#include "platform/gtk/folder_chooser.h"

#include <utility>

namespace vyn::gtk {

FolderChooser::FolderChooser(MainThread& main, std::function<GtkWindow*()> parent)
    : main_(main), parent_(std::move(parent)) {}

FolderChooser::~FolderChooser() {
  if (dialog_ == nullptr) return;
  // The handler carries this object as its data, so it goes first: a response during teardown must
  // not reach an object being destroyed.
  g_signal_handlers_disconnect_by_data(dialog_, this);
  gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(dialog_));
  g_object_unref(dialog_);
  dialog_ = nullptr;
  // Whoever still waits was released when the loop's queue closed.
  if (done_) std::exchange(done_, nullptr)(failure(kShuttingDown));
}

Outcome<FolderAnswer> FolderChooser::choose_folder(const FolderQuestion& question) {
  return main_.call_async<FolderAnswer>(
      [this, question](Done done) { show(question, std::move(done)); });
}

void FolderChooser::show(const FolderQuestion& question, Done done) {
  if (dialog_ != nullptr) {
    done(failure("a folder dialog is open already"));
    return;
  }
  GtkWindow* parent = parent_ ? parent_() : nullptr;
  dialog_ = gtk_file_chooser_native_new(
      question.title.c_str(), parent, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "_Select", "_Cancel");
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog_), TRUE);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog_);
  // The sync folder must be a path on this computer's disks.
  gtk_file_chooser_set_local_only(chooser, TRUE);
  gtk_file_chooser_set_create_folders(chooser, TRUE);
  if (!question.start.empty()) {
    GFile* start = g_file_new_for_path(question.start.c_str());
    // A start that cannot be opened leaves the dialog where GTK opens it.
    (void)gtk_file_chooser_set_current_folder_file(chooser, start, nullptr);
    g_object_unref(start);
  }
  // Stored before the signal is connected and the dialog shown, because responded() calls done_
  // without checking it.
  done_ = std::move(done);
  g_signal_connect(dialog_, "response", G_CALLBACK(&FolderChooser::responded), this);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog_));
}

void FolderChooser::responded(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* self = static_cast<FolderChooser*>(data);
  // Stays the answer for every response but ACCEPT, closing the window included.
  Outcome<FolderAnswer> answer = FolderAnswer{FolderAnswer::Kind::kCancelled, {}};
  if (response == GTK_RESPONSE_ACCEPT) {
    GFile* file = gtk_file_chooser_get_file(GTK_FILE_CHOOSER(dialog));
    char* path = file != nullptr ? g_file_get_path(file) : nullptr;
    if (path != nullptr) {
      answer = FolderAnswer{FolderAnswer::Kind::kChosen, std::filesystem::path(path)};
    } else {
      answer = failure("the chosen folder is not on this computer's disks");
    }
    g_free(path);
    if (file != nullptr) g_object_unref(file);
  }
  // The signal's emission holds its own reference until it returns.
  g_signal_handlers_disconnect_by_data(self->dialog_, self);
  // dialog_ is null before the waiter is answered, so a question asked right after the answer is
  // not refused as a second dialog.
  g_object_unref(std::exchange(self->dialog_, nullptr));
  std::exchange(self->done_, nullptr)(std::move(answer));
}

}  // namespace vyn::gtk
