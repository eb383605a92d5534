#include "services/note_service/note_commands.h"

#include "app/app_state.h"

namespace vyn::note_commands {

CommandResult list_notes(AppContext&, const Json&) { return std::unexpected(AppError::internal("not implemented yet")); }
CommandResult read_note(AppContext&, const Json&) { return std::unexpected(AppError::internal("not implemented yet")); }
CommandResult create_note(AppContext&, const Json&) { return std::unexpected(AppError::internal("not implemented yet")); }
CommandResult update_note(AppContext&, const Json&) { return std::unexpected(AppError::internal("not implemented yet")); }
CommandResult delete_note(AppContext&, const Json&) { return std::unexpected(AppError::internal("not implemented yet")); }
CommandResult rename_note(AppContext&, const Json&) { return std::unexpected(AppError::internal("not implemented yet")); }
CommandResult search_notes(AppContext&, const Json&) { return std::unexpected(AppError::internal("not implemented yet")); }

}  // namespace vyn::note_commands
