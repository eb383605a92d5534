/*
 * Passes the sync commands on to the sync service held in the app state and answers with its
 * status. Each handler first checks that the service is there and fails with an internal error if
 * not. A handler that changes a setting sends the new status as an event once the service has
 * succeeded; on failure it returns the service's error and sends nothing.
 */
#include "services/sync_service/sync_commands.h"

#include <system_error>

#include "app/app_state.h"
#include "common/os_files.h"

namespace vyn::sync_commands {
namespace {

AppError no_sync() { return AppError::internal("Sync is not available"); }

CommandResult announced(AppContext& context, std::expected<Json, AppError> status) {
  if (!status) return std::unexpected(status.error());
  context.platform.events.emit(SyncService::kChangedEvent, *status);
  return *status;
}

// Where the dialog opens: the folder itself, or the nearest folder above it
// that exists (the sync folder is made only when first written).
std::filesystem::path nearest_existing(std::filesystem::path folder) {
  // With an error code, a folder that cannot be examined counts as missing instead of throwing.
  std::error_code error;
  while (!folder.empty() && !std::filesystem::is_directory(folder, error)) {
    // A root is its own parent, so without this check a missing root would keep the loop going
    // forever.
    if (folder == folder.parent_path()) return {};
    folder = folder.parent_path();
  }
  return folder;
}

Json choice(std::string_view outcome, Json status) {
  return Json{{"outcome", outcome}, {"status", std::move(status)}};
}

}  // namespace

CommandResult get_sync_status(AppContext& context, const Json&) {
  if (!context.state.sync) return std::unexpected(no_sync());
  return context.state.sync->status();
}

CommandResult set_sync_folder(AppContext& context, const Json& args) {
  if (!context.state.sync) return std::unexpected(no_sync());
  const Json& folder = args.at("folder");
  return announced(context,
                   context.state.sync->use_folder(
                       folder.is_null() ? std::nullopt : std::optional(folder.get<std::string>())));
}

CommandResult choose_sync_folder(AppContext& context, const Json&) {
  // A shared_ptr of its own keeps the service alive through the wait, even if the app state lets
  // go of it meanwhile.
  const std::shared_ptr<SyncService> sync = context.state.sync;
  if (!sync) return std::unexpected(no_sync());
  // The dialog may stay open for minutes: no lock is held while it is.
  const FolderQuestion question{
      "Choose the sync folder",
      nearest_existing(os::path_from_utf8(sync->status().at("folder").get<std::string>()))};
  const Outcome<FolderAnswer> answer = context.platform.folder_picker.choose_folder(question);
  if (!answer) {
    return std::unexpected(
        AppError::window("The folder dialog could not be used: " + answer.error()));
  }
  switch (answer->kind) {
    case FolderAnswer::Kind::kChosen: {
      std::expected<Json, AppError> status = sync->use_folder(os::utf8_of(answer->folder));
      if (!status) return std::unexpected(status.error());
      // Sent before the status is moved into the answer below, which leaves it without its
      // contents.
      context.platform.events.emit(SyncService::kChangedEvent, *status);
      return choice("chosen", std::move(*status));
    }
    case FolderAnswer::Kind::kCancelled:
      return choice("cancelled", sync->status());
    case FolderAnswer::Kind::kNoDialog:
      break;
  }
  return choice("unavailable", sync->status());
}

CommandResult set_device_name(AppContext& context, const Json& args) {
  if (!context.state.sync) return std::unexpected(no_sync());
  return announced(context, context.state.sync->rename_device(args.at("name").get<std::string>()));
}

}  // namespace vyn::sync_commands
