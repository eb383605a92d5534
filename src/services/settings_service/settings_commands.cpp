#include "services/settings_service/settings_commands.h"

#include "app/app_state.h"

namespace vyn::settings_commands {
namespace {

template <typename Value>
std::optional<Value> optional_value(const Json& input, const char* key) {
  const Json& value = input.at(key);
  if (value.is_null()) return std::nullopt;
  return value.get<Value>();
}

}  // namespace

CommandResult get_settings(AppContext& context, const Json&) {
  auto service = context.state.settings.lock();
  if (!service) return std::unexpected(poisoned::settings());
  return to_json((*service)->settings());
}

CommandResult update_settings(AppContext& context, const Json& args) {
  const Json& input = args.at("input");
  const SettingsChange change{
      .history = optional_value<bool>(input, "history"),
      .sensitive_content = optional_value<bool>(input, "sensitiveContent"),
      .announce_minutes = optional_value<bool>(input, "announceMinutes"),
      .reminders = optional_value<bool>(input, "reminders"),
      .reminder_lead_minutes = optional_value<uint64_t>(input, "reminderLeadMinutes"),
      .session_end_command = optional_value<std::string>(input, "sessionEndCommand"),
  };
  bool resumed = false;
  Json answer;
  {
    auto service = context.state.settings.lock();
    if (!service) return std::unexpected(poisoned::settings());
    const bool was_recording = (*service)->settings().history;
    auto updated = (*service)->update(change);
    if (!updated) return std::unexpected(updated.error());
    resumed = !was_recording && updated->history;
    answer = to_json(*updated);
  }
  // The watcher rests while history is off; it looks at the clipboard again
  // at once (and takes what is there then as already seen).
  if (resumed && context.wake_clipboard_loop) context.wake_clipboard_loop();
  // Reminders may be due at other times now.
  if (context.wake_timer_loop) context.wake_timer_loop();
  return answer;
}

}  // namespace vyn::settings_commands
