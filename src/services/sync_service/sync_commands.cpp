#include "services/sync_service/sync_commands.h"

#include "app/app_state.h"

namespace vyn::sync_commands {
namespace {

AppError no_sync() { return AppError::internal("Sync is not available"); }

CommandResult announced(AppContext& context, std::expected<Json, AppError> status) {
  if (!status) return std::unexpected(status.error());
  context.platform.events.emit(SyncService::kChangedEvent, *status);
  return *status;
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

CommandResult set_device_name(AppContext& context, const Json& args) {
  if (!context.state.sync) return std::unexpected(no_sync());
  return announced(context, context.state.sync->rename_device(args.at("name").get<std::string>()));
}

}  // namespace vyn::sync_commands
