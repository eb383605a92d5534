#include "app/app_state.h"

namespace vyn {

std::expected<std::unique_ptr<AppState>, AppError> AppState::create(
    std::shared_ptr<JsonStore> store, const std::filesystem::path& data_folder, Platform& platform,
    std::ostream& errors) {
  // A store that cannot be loaded is not a start-up failure: the services
  // start from the default record and the file stays as it is.
  StorageData stored = store->load().value_or(StorageData{});

  FileSystem& files = platform.files;
  auto notes = NoteService::open(data_folder, platform.events, platform.clock, files);
  if (!notes) return std::unexpected(notes.error());
  auto clipboard = ClipboardService::open(data_folder / "clipboard.json", platform.events,
                                          platform.clock, errors, files);
  if (!clipboard) return std::unexpected(clipboard.error());
  SettingsService settings =
      SettingsService::open(data_folder / "settings.json", platform.events, std::cerr, files);
  ReminderService reminders =
      ReminderService::open(data_folder / ReminderService::kFileName, std::cerr, files);

  auto focus_history =
      FocusHistory::open(data_folder / FocusHistory::kFileName, platform.clock, std::cerr, files);

  TaskService tasks(std::move(stored.tasks), store, platform.events, platform.clock);
  TimerService timer = TimerService::restore(std::move(stored.timer_state), store, platform.events,
                                             platform.clock, focus_history);
  return std::make_unique<AppState>(store, std::move(tasks), std::move(timer), std::move(*notes),
                                    std::move(*clipboard), std::move(settings),
                                    std::move(reminders), stored.floating_window_position,
                                    std::move(focus_history));
}

}  // namespace vyn
