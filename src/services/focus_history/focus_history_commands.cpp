/*
 * Answers a query for recorded focus sessions by turning two nullable millisecond bounds into one
 * call on the history and its result into a JSON array. Without a history the answer is an empty
 * array, not an error.
 */
#include "services/focus_history/focus_history_commands.h"

#include <limits>

#include "app/app_state.h"

namespace vyn::focus_history_commands {

CommandResult get_focus_history(AppContext& context, const Json& args) {
  if (!context.state.focus_history) return Json::array();
  const Json& from = args.at("from");
  const Json& to = args.at("to");
  auto sessions = context.state.focus_history->between(
      from.is_null() ? 0 : from.get<uint64_t>(),
      to.is_null() ? std::numeric_limits<uint64_t>::max() : to.get<uint64_t>());
  if (!sessions) return std::unexpected(sessions.error());
  Json list = Json::array();
  for (const FocusSession& session : *sessions) list.push_back(to_json(session));
  return list;
}

}  // namespace vyn::focus_history_commands
