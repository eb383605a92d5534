#include "app/app_state.h"

namespace vyn {

std::expected<std::unique_ptr<AppState>, AppError> AppState::create(
    std::shared_ptr<JsonStore> store, const std::filesystem::path& data_folder, Platform& platform,
    std::ostream& warnings) {
  // A store that cannot be loaded is not a start-up failure: the services
  // start from the default record and the file stays as it is.
  auto loaded = store->load();
  StorageData stored = loaded.value_or(StorageData{});

  FileSystem& files = platform.files;
  auto notes = NoteService::open(data_folder, platform.events, platform.clock, files);
  if (!notes) return std::unexpected(notes.error());
  auto clipboard = ClipboardService::open(data_folder / "clipboard.json", platform.events,
                                          platform.clock, warnings, files);
  if (!clipboard) return std::unexpected(clipboard.error());
  SettingsService settings =
      SettingsService::open(data_folder / "settings.json", platform.events, std::cerr, files);
  ReminderService reminders =
      ReminderService::open(data_folder / ReminderService::kFileName, std::cerr, files);

  auto focus_history =
      FocusHistory::open(data_folder / FocusHistory::kFileName, platform.clock, std::cerr, files);

  // The day plan as every computer's changes make it: the list starts from
  // it, and the sessions other computers recorded join the history.
  auto sync = SyncService::open(data_folder, platform.clock, warnings, {}, files);
  SyncService::Start start =
      sync->start(stored.tasks, loaded ? StoreRead::Loaded : StoreRead::Failed,
                  focus_history->between(0, UINT64_MAX).value_or(std::vector<FocusSession>{}));
  if (!start.sessions.empty()) (void)focus_history->take_in(start.sessions);
  focus_history->set_recorded_listener(
      [sync](const FocusSession& session) { sync->session_recorded(session); });

  TaskService tasks(std::move(start.tasks), store, platform.events, platform.clock);
  sync->adopt(tasks.shared_tasks());
  tasks.set_saved_listener([sync](const SharedTasks& list) { sync->tasks_saved(list); });
  // What came from elsewhere while the program was not running reaches the
  // store now; a failed save is left for the next one.
  if (start.tasks_moved) (void)tasks.persist();
  TimerService timer = TimerService::restore(std::move(stored.timer_state), store, platform.events,
                                             platform.clock, focus_history);
  return std::make_unique<AppState>(store, std::move(tasks), std::move(timer), std::move(*notes),
                                    std::move(*clipboard), std::move(settings),
                                    std::move(reminders), stored.floating_window_position,
                                    std::move(focus_history), std::move(sync));
}

}  // namespace vyn
