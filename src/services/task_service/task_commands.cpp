#include "services/task_service/task_commands.h"

#include "app/app_state.h"

namespace vyn::task_commands {

CommandResult get_tasks(AppContext&, const Json&) { return std::unexpected(AppError::internal("not implemented yet")); }
CommandResult get_task(AppContext&, const Json&) { return std::unexpected(AppError::internal("not implemented yet")); }
CommandResult create_task(AppContext&, const Json&) { return std::unexpected(AppError::internal("not implemented yet")); }
CommandResult update_task(AppContext&, const Json&) { return std::unexpected(AppError::internal("not implemented yet")); }
CommandResult delete_task(AppContext&, const Json&) { return std::unexpected(AppError::internal("not implemented yet")); }
CommandResult complete_task(AppContext&, const Json&) { return std::unexpected(AppError::internal("not implemented yet")); }
CommandResult restore_task(AppContext&, const Json&) { return std::unexpected(AppError::internal("not implemented yet")); }

}  // namespace vyn::task_commands
