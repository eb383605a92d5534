#include "services/clipboard_service/clipboard_commands.h"

#include "app/app_state.h"

namespace vyn::clipboard_commands {

CommandResult get_clipboard_history(AppContext&, const Json&) {
  return std::unexpected(std::string("not implemented yet"));
}
CommandResult copy_to_clipboard(AppContext&, const Json&) {
  return std::unexpected(std::string("not implemented yet"));
}
CommandResult delete_clipboard_item(AppContext&, const Json&) {
  return std::unexpected(std::string("not implemented yet"));
}
CommandResult clear_clipboard_history(AppContext&, const Json&) {
  return std::unexpected(std::string("not implemented yet"));
}
CommandResult update_clipboard_category(AppContext&, const Json&) {
  return std::unexpected(std::string("not implemented yet"));
}

}  // namespace vyn::clipboard_commands
