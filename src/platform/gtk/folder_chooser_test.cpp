// The sync folder chosen in GTK's own folder dialog (the one
// GtkFileChooserNative shows where no desktop portal is used), with the
// whole desktop application on the test's X server: the command waits on a
// worker while the dialog runs on the event-loop thread, modal to the main
// window; the test plays the person through the dialog's own widgets.
#include <gtest/gtest.h>

#include <future>

#include "common/os_files.h"
#include "support/desktop_test_support.h"

namespace vyn::testing {
namespace {

class FolderChooserTest : public DesktopFixture {
 protected:
  void SetUp() override {
    // GTK's own dialog, not a portal's: nothing on the private bus answers.
    unsetenv("GTK_USE_PORTAL");
    // The dialog keeps its own settings (its size, hidden files): in memory,
    // never in the user's.
    setenv("GSETTINGS_BACKEND", "memory", 1);
    DesktopFixture::SetUp();
  }

  // A command on a thread of its own, as a window's command runs.
  std::future<DispatchOutcome> start(std::string name) {
    const Dispatcher& dispatcher = session->application()->dispatcher();
    return std::async(std::launch::async,
                      [&dispatcher, name] { return dispatcher.dispatch(name, Json::object()); });
  }

  // Turns the loop until `command` has answered (bounded).
  DispatchOutcome answer(std::future<DispatchOutcome>& command) {
    EXPECT_TRUE(pump_until(
        [&] { return command.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    return command.get();
  }

  // The folder dialog on the screen, once it is there (bounded), or null.
  GtkWindow* shown_dialog() {
    GtkWindow* found = nullptr;
    pump_until([&] {
      GList* toplevels = gtk_window_list_toplevels();
      for (GList* item = toplevels; item != nullptr; item = item->next) {
        if (GTK_IS_FILE_CHOOSER_DIALOG(item->data) &&
            gtk_widget_get_mapped(GTK_WIDGET(item->data))) {
          found = GTK_WINDOW(item->data);
        }
      }
      g_list_free(toplevels);
      return found != nullptr;
    });
    return found;
  }

  static std::string current_folder(GtkWindow* dialog) {
    char* folder = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(dialog));
    std::string text = folder != nullptr ? folder : "";
    g_free(folder);
    return text;
  }

  // The person clicks the dialog's button for `response`.
  static void click(GtkWindow* dialog, GtkResponseType response) {
    GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), response);
    ASSERT_NE(button, nullptr);
    gtk_button_clicked(GTK_BUTTON(button));
  }

  std::filesystem::path sync_folder() {
    return home.path() / "data" / "com.vyn.productivity" / "sync";
  }
};

TEST_F(FolderChooserTest, TheChosenFolderBecomesTheSyncFolderAndCancelChangesNothing) {
  const std::filesystem::path shared = home.path() / "Shared" / "vyn";
  std::filesystem::create_directories(shared);

  auto command = start("choose_sync_folder");
  GtkWindow* dialog = shown_dialog();
  ASSERT_NE(dialog, nullptr) << "no folder dialog came";
  EXPECT_EQ(gtk_window_get_transient_for(dialog), windows().gtk_window(window_label::kMain));
  EXPECT_TRUE(gtk_window_get_modal(dialog));
  EXPECT_EQ(gtk_file_chooser_get_action(GTK_FILE_CHOOSER(dialog)),
            GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER);
  EXPECT_TRUE(pump_until([&] { return current_folder(dialog) == sync_folder().string(); }))
      << current_folder(dialog);

  // A second ask while the first dialog is open is refused at once.
  auto second = start("choose_sync_folder");
  const DispatchOutcome refused = answer(second);
  EXPECT_EQ(refused.kind, DispatchOutcome::Kind::Error);
  EXPECT_EQ(refused.value.tree(),
            Json({{"WindowError",
                   "The folder dialog could not be used: a folder dialog is open already"}}));

  // The person goes to the shared folder and selects it.
  gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), shared.c_str());
  ASSERT_TRUE(pump_until([&] { return current_folder(dialog) == shared.string(); }));
  click(dialog, GTK_RESPONSE_ACCEPT);
  const DispatchOutcome chosen = answer(command);
  ASSERT_EQ(chosen.kind, DispatchOutcome::Kind::Ok) << chosen.value.tree().dump();
  EXPECT_EQ(chosen.value.tree()["outcome"], "chosen");
  EXPECT_EQ(chosen.value.tree()["status"]["folder"], os::utf8_of(shared));
  EXPECT_TRUE(std::filesystem::is_directory(
      shared / chosen.value.tree()["status"]["deviceId"].get<std::string>()));
  EXPECT_FALSE(
      pump_until([&] { return session->desktop().folder_chooser().dialog() != nullptr; }, 0.2));

  // Opened again, at the new folder, and cancelled.
  auto again = start("choose_sync_folder");
  dialog = shown_dialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(pump_until([&] { return current_folder(dialog) == shared.string(); }));
  click(dialog, GTK_RESPONSE_CANCEL);
  const DispatchOutcome cancelled = answer(again);
  ASSERT_EQ(cancelled.kind, DispatchOutcome::Kind::Ok) << cancelled.value.tree().dump();
  EXPECT_EQ(cancelled.value.tree()["outcome"], "cancelled");
  EXPECT_EQ(cancelled.value.tree()["status"]["folder"], os::utf8_of(shared));

  // Closed by its window's close button: cancelled too.
  auto closed = start("choose_sync_folder");
  dialog = shown_dialog();
  ASSERT_NE(dialog, nullptr);
  gtk_window_close(dialog);
  const DispatchOutcome dismissed = answer(closed);
  EXPECT_EQ(dismissed.value.tree()["outcome"], "cancelled");
}

// Quitting while the dialog is open releases the waiting command and takes
// the dialog away.
TEST_F(FolderChooserTest, QuittingWithTheDialogOpenReleasesTheCommand) {
  auto command = start("choose_sync_folder");
  ASSERT_NE(shown_dialog(), nullptr);
  session->shut_down();
  ASSERT_EQ(command.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  const DispatchOutcome outcome = command.get();
  EXPECT_EQ(outcome.kind, DispatchOutcome::Kind::Error);
  EXPECT_EQ(outcome.value.tree(),
            Json({{"WindowError",
                   std::string("The folder dialog could not be used: ") + gtk::kShuttingDown}}));
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* item = toplevels; item != nullptr; item = item->next) {
    EXPECT_FALSE(GTK_IS_FILE_CHOOSER_DIALOG(item->data) &&
                 gtk_widget_get_visible(GTK_WIDGET(item->data)));
  }
  g_list_free(toplevels);
}

}  // namespace
}  // namespace vyn::testing
