#include "services/settings_service/settings_service.h"

#include <algorithm>
#include <system_error>

#include "common/files.h"
#include "common/json_fields.h"
#include "common/strict_json.h"
#include "services/session_hook/command_words.h"

namespace vyn {
namespace {

constexpr const char* kHistoryKey = "history";
constexpr const char* kSensitiveContentKey = "sensitiveContent";
constexpr const char* kAnnounceMinutesKey = "announceMinutes";
constexpr const char* kRemindersKey = "reminders";
constexpr const char* kReminderLeadKey = "reminderLeadMinutes";
constexpr const char* kSessionEndCommandKey = "sessionEndCommand";

bool is_lead_choice(uint64_t minutes) {
  return std::ranges::find(kReminderLeadChoices, minutes) != std::end(kReminderLeadChoices);
}

// What is wrong with `command` as a session-end command, if anything.
std::optional<std::string> command_problem(std::string_view command) {
  if (command.size() > kMaxSessionEndCommandBytes) {
    return "the session-end command is longer than " + std::to_string(kMaxSessionEndCommandBytes) +
           " bytes";
  }
  if (auto words = split_command_words(command); !words) {
    return "the session-end command cannot be read: " + words.error();
  }
  return std::nullopt;
}

std::string file_text(const Settings& settings) { return to_json(settings).dump(2); }

// The settings in `text`, or what is wrong with it.
std::expected<Settings, std::string> parse_settings(const std::string& text) {
  auto json = parse_strict_json(text);
  if (!json) return std::unexpected(json.error());
  return settings_from_json(*json);
}

}  // namespace

Json to_json(const Settings& settings) {
  Json json = Json::object();
  json[kHistoryKey] = settings.history;
  json[kSensitiveContentKey] = settings.sensitive_content;
  json[kAnnounceMinutesKey] = settings.announce_minutes;
  json[kRemindersKey] = settings.reminders;
  json[kReminderLeadKey] = settings.reminder_lead_minutes;
  json[kSessionEndCommandKey] = settings.session_end_command;
  return json;
}

std::expected<Settings, std::string> settings_from_json(const Json& json) {
  if (!json.is_object()) return std::unexpected(std::string("the settings are not a JSON object"));
  Settings settings;
  for (auto [key, field] : {std::pair{kHistoryKey, &Settings::history},
                            std::pair{kSensitiveContentKey, &Settings::sensitive_content},
                            std::pair{kAnnounceMinutesKey, &Settings::announce_minutes},
                            std::pair{kRemindersKey, &Settings::reminders}}) {
    const auto found = json.find(key);
    if (found == json.end()) continue;
    if (!found->is_boolean()) {
      return std::unexpected(std::string("\"") + key + "\" is not true or false");
    }
    settings.*field = found->get<bool>();
  }
  if (const auto lead = json.find(kReminderLeadKey); lead != json.end()) {
    const std::optional<uint64_t> minutes = as_non_negative_integer(*lead);
    if (!minutes || !is_lead_choice(*minutes)) {
      return std::unexpected(std::string("\"") + kReminderLeadKey + "\" is not 0, 5, 10 or 15");
    }
    settings.reminder_lead_minutes = *minutes;
  }
  if (const auto command = json.find(kSessionEndCommandKey); command != json.end()) {
    if (!command->is_string()) {
      return std::unexpected(std::string("\"") + kSessionEndCommandKey + "\" is not a text");
    }
    if (auto problem = command_problem(command->get_ref<const std::string&>())) {
      return std::unexpected(*problem);
    }
    settings.session_end_command = command->get<std::string>();
  }
  return settings;
}

SettingsService SettingsService::open(const std::filesystem::path& file, EventSink& events,
                                      std::ostream& errors, FileSystem& files) {
  auto text = read_file_if_present(file);
  std::expected<Settings, std::string> settings = Settings{};
  if (!text) {
    settings = std::unexpected(text.error());
  } else if (*text && (*text)->find_first_not_of(" \t\r\n") != std::string::npos) {
    // An empty file holds nothing worth keeping: it counts as missing.
    settings = parse_settings(**text);
  }
  if (settings) return SettingsService(file, *settings, FileFound::Usable, events, files);

  // Damaged: kept aside, then the defaults are written in its place so the
  // next start does not find (and copy) the same damage again.
  errors << "[SettingsService] Failed to read settings: " << settings.error()
         << "; the default settings apply\n"
         << std::flush;
  SettingsService service(file, Settings{}, FileFound::Damaged, events, files);
  if (auto saved = service.save(service.settings_); !saved) {
    errors << "[SettingsService] " << saved.error().text() << '\n' << std::flush;
  }
  return service;
}

SettingsService::SettingsService(std::filesystem::path file, Settings settings, FileFound found,
                                 EventSink& events, FileSystem& files)
    : file_(std::move(file)),
      settings_(settings),
      file_damaged_(found == FileFound::Damaged),
      events_(&events),
      files_(&files) {}

std::expected<Settings, AppError> SettingsService::update(const SettingsChange& change) {
  if (change.reminder_lead_minutes && !is_lead_choice(*change.reminder_lead_minutes)) {
    return std::unexpected(
        AppError::invalid_input("Reminder lead time must be 0, 5, 10 or 15 minutes"));
  }
  if (change.session_end_command) {
    if (auto problem = command_problem(*change.session_end_command)) {
      return std::unexpected(AppError::invalid_input(*problem));
    }
  }
  Settings next = settings_;
  if (change.history) next.history = *change.history;
  if (change.sensitive_content) next.sensitive_content = *change.sensitive_content;
  if (change.announce_minutes) next.announce_minutes = *change.announce_minutes;
  if (change.reminders) next.reminders = *change.reminders;
  if (change.reminder_lead_minutes) next.reminder_lead_minutes = *change.reminder_lead_minutes;
  if (change.session_end_command) next.session_end_command = *change.session_end_command;
  if (next == settings_) return settings_;

  if (auto saved = save(next); !saved) return std::unexpected(saved.error());
  if (next.history != settings_.history) ++history_switches_;
  settings_ = next;
  events_->emit(kChangedEvent, to_json(settings_));
  return settings_;
}

std::expected<void, AppError> SettingsService::save(const Settings& settings) {
  // A folder that went away meanwhile comes back; if it cannot, the write
  // below says why.
  (void)create_folders(*files_, file_.parent_path());
  if (file_damaged_) {
    if (auto aside = preserve_aside(*files_, file_); !aside) {
      // A damaged file that went away in the meantime leaves nothing to keep.
      auto still_there = read_file_if_present(file_);
      if (!still_there || *still_there) {
        return std::unexpected(
            AppError::storage("Failed to preserve damaged settings: " + aside.error()));
      }
    }
    file_damaged_ = false;
  }
  if (auto written = replace_file(*files_, file_, file_text(settings)); !written) {
    return std::unexpected(AppError::storage("Failed to write settings: " + written.error()));
  }
  return {};
}

}  // namespace vyn
