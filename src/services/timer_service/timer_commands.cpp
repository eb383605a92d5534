#include "services/timer_service/timer_commands.h"

#include "app/app_state.h"

namespace vyn::timer_commands {

CommandResult start_timer(AppContext&, const Json&) { return std::unexpected(AppError::internal("not implemented yet")); }
CommandResult pause_timer(AppContext&, const Json&) { return std::unexpected(AppError::internal("not implemented yet")); }
CommandResult resume_timer(AppContext&, const Json&) { return std::unexpected(AppError::internal("not implemented yet")); }
CommandResult stop_timer(AppContext&, const Json&) { return std::unexpected(AppError::internal("not implemented yet")); }
CommandResult complete_timer(AppContext&, const Json&) { return std::unexpected(AppError::internal("not implemented yet")); }
CommandResult get_timer_state(AppContext&, const Json&) { return std::unexpected(AppError::internal("not implemented yet")); }
CommandResult get_active_task(AppContext&, const Json&) { return std::unexpected(AppError::internal("not implemented yet")); }

}  // namespace vyn::timer_commands
