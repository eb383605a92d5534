/*
 * Ties each command name to the arguments it takes and the handler that answers it. Nothing here
 * runs a command: a row holds a function pointer, and its specs are data in the form
 * read_arguments takes. The larger input records are built first as named values and copied into
 * their rows; the whole table is then built once and handed out as a read-only view. A handler
 * receives the object its row describes, so a key changed here has to change in the handler and in
 * the windows that send it.
 */
#include "app/command_table.h"

#include "services/clipboard_service/clipboard_commands.h"
#include "services/focus_history/focus_history_commands.h"
#include "services/login_start/login_start_commands.h"
#include "services/note_service/note_commands.h"
#include "services/note_service/note_image_commands.h"
#include "services/settings_service/settings_commands.h"
#include "services/shortcut_setup/shortcut_setup_commands.h"
#include "services/sync_service/sync_commands.h"
#include "services/task_service/task_commands.h"
#include "services/timer_service/timer_commands.h"
#include "window_commands/window_commands.h"

namespace vyn {
namespace {

constexpr Presence kRequired = Presence::Required;
constexpr Presence kOptional = Presence::Optional;

// For commands that name their record by a top-level id, such as get_task and delete_note. The
// update and rename commands for tasks and notes carry the id inside their input record instead.
ArgSpec id_arg() { return {"id", ArgType::String, kRequired}; }

// A new command needs a row with a name no other row uses, and the count expected in
// command_table_test.cpp goes up with it. Specs and rows keep names as string_views, which own
// nothing, so a name must be text that outlives the table, as the string literals here do; a name
// put together in a local string would dangle once this function returns.
std::vector<CommandSpec> build_table() {
  // The vector is copied into the table, but its views still point at string literals, so they
  // stay valid after this function returns. Any other status, "done" for example, is rejected
  // before the handler of update_task runs.
  const std::vector<std::string_view> task_statuses = {"pending", "in_progress", "completed"};
  // Only the title has to be sent; the other three reach the handler as null when left out. The
  // record fixes types, not content: any string passes as scheduledTime and 0 passes as duration.
  const ArgSpec create_task_input{"input",
                                  ArgType::Record,
                                  kRequired,
                                  {{"title", ArgType::String, kRequired},
                                   {"scheduledTime", ArgType::String, kOptional},
                                   {"scheduledDate", ArgType::String, kOptional},
                                   {"duration", ArgType::UInt64, kOptional}}};
  // A single change can be sent alone: an input with only id and status is accepted, and the other
  // members arrive as null. Absent and explicit null look the same after reading, so the handler
  // cannot tell them apart. The status row needs its empty braces because `fields` comes before
  // `choices` in ArgSpec.
  const ArgSpec update_task_input{"input",
                                  ArgType::Record,
                                  kRequired,
                                  {{"id", ArgType::String, kRequired},
                                   {"title", ArgType::String, kOptional},
                                   {"scheduledTime", ArgType::String, kOptional},
                                   {"scheduledDate", ArgType::String, kOptional},
                                   {"duration", ArgType::UInt64, kOptional},
                                   {"status", ArgType::String, kOptional, {}, task_statuses}}};
  // A missing duration arrives as null, not as a default number, so the handler has to deal with
  // that case. The check on taskId ends at its being a string; it does not look the task up.
  const ArgSpec start_timer_input{
      "input",
      ArgType::Record,
      kRequired,
      {{"taskId", ArgType::String, kRequired}, {"duration", ArgType::UInt64, kOptional}}};
  // Both members are optional but the record is not: an empty input object is accepted and gives
  // two nulls, while a call without input is rejected.
  const ArgSpec create_note_input{
      "input",
      ArgType::Record,
      kRequired,
      {{"title", ArgType::String, kOptional}, {"content", ArgType::String, kOptional}}};
  // Title and content can each be sent without the other. A window that sends no baseUpdatedAt is
  // still accepted, and the handler then finds null in its place.
  const ArgSpec update_note_input{"input",
                                  ArgType::Record,
                                  kRequired,
                                  {{"id", ArgType::String, kRequired},
                                   {"title", ArgType::String, kOptional},
                                   {"content", ArgType::String, kOptional},
                                   // The "updatedAt" of the version the window
                                   // edited, so a text changed elsewhere since
                                   // is kept, not written over.
                                   {"baseUpdatedAt", ArgType::UInt64, kOptional}}};
  // One setting can be sent by itself: an input holding only "history": false reads as that value
  // and five nulls. False and null are therefore different answers, and a handler must test for
  // null before it reads a boolean. A lead of -5 minutes is refused here, as UInt64 takes no
  // negative number.
  const ArgSpec update_settings_input{"input",
                                      ArgType::Record,
                                      kRequired,
                                      {{"history", ArgType::Boolean, kOptional},
                                       {"sensitiveContent", ArgType::Boolean, kOptional},
                                       {"announceMinutes", ArgType::Boolean, kOptional},
                                       {"reminders", ArgType::Boolean, kOptional},
                                       {"reminderLeadMinutes", ArgType::UInt64, kOptional},
                                       {"sessionEndCommand", ArgType::String, kOptional}}};
  // Unlike in update_note, the new title is required, and its key is newTitle, not title.
  const ArgSpec rename_note_input{
      "input",
      ArgType::Record,
      kRequired,
      {{"id", ArgType::String, kRequired}, {"newTitle", ArgType::String, kRequired}}};

  // A row reads as name, arguments, handler. Empty braces in the middle mean that the command
  // takes no arguments: members sent anyway are dropped and the handler gets an empty object.
  // Window positions are Int32 so that negative coordinates pass, while durations and times are
  // UInt64 and refuse them.
  return {
      // Tasks.
      {"get_tasks", {}, task_commands::get_tasks},
      {"get_task", {id_arg()}, task_commands::get_task},
      {"create_task", {create_task_input}, task_commands::create_task},
      {"update_task", {update_task_input}, task_commands::update_task},
      {"delete_task", {id_arg()}, task_commands::delete_task},
      {"complete_task", {id_arg()}, task_commands::complete_task},
      {"restore_task", {id_arg()}, task_commands::restore_task},
      // Focus timer.
      {"start_timer", {start_timer_input}, timer_commands::start_timer},
      {"pause_timer", {}, timer_commands::pause_timer},
      {"resume_timer", {}, timer_commands::resume_timer},
      {"stop_timer", {}, timer_commands::stop_timer},
      {"complete_timer", {}, timer_commands::complete_timer},
      {"get_timer_state", {}, timer_commands::get_timer_state},
      {"get_active_task", {}, timer_commands::get_active_task},
      // Focus history.
      {"get_focus_history",
       {{"from", ArgType::UInt64, kOptional}, {"to", ArgType::UInt64, kOptional}},
       focus_history_commands::get_focus_history},
      // Notes.
      {"list_notes", {}, note_commands::list_notes},
      {"read_note", {id_arg()}, note_commands::read_note},
      {"create_note", {create_note_input}, note_commands::create_note},
      {"update_note", {update_note_input}, note_commands::update_note},
      {"delete_note", {id_arg()}, note_commands::delete_note},
      {"rename_note", {rename_note_input}, note_commands::rename_note},
      {"search_notes", {{"query", ArgType::String, kRequired}}, note_commands::search_notes},
      {"attach_note_image",
       {{"noteId", ArgType::String, kRequired}, {"data", ArgType::String, kRequired}},
       note_image_commands::attach_note_image},
      {"attach_clipboard_image_to_note",
       {{"noteId", ArgType::String, kRequired}, {"itemId", ArgType::String, kRequired}},
       note_image_commands::attach_clipboard_image_to_note},
      {"paste_image_into_note",
       {{"noteId", ArgType::String, kRequired}},
       note_image_commands::paste_image_into_note},
      // Clipboard history.
      {"get_clipboard_history",
       {{"query", ArgType::String, kOptional}, {"category", ArgType::String, kOptional}},
       clipboard_commands::get_clipboard_history},
      {"copy_to_clipboard",
       {{"content", ArgType::String, kRequired}, {"closePanel", ArgType::Boolean, kOptional}},
       clipboard_commands::copy_to_clipboard},
      {"delete_clipboard_item", {id_arg()}, clipboard_commands::delete_clipboard_item},
      {"clear_clipboard_history", {}, clipboard_commands::clear_clipboard_history},
      {"update_clipboard_category",
       {id_arg(), {"category", ArgType::String, kRequired}},
       clipboard_commands::update_clipboard_category},
      {"get_skipped_captures", {}, clipboard_commands::get_skipped_captures},
      {"copy_clipboard_image",
       {id_arg(), {"closePanel", ArgType::Boolean, kOptional}},
       clipboard_commands::copy_clipboard_image},
      {"get_clipboard_storage", {}, clipboard_commands::get_clipboard_storage},
      // Settings.
      {"get_settings", {}, settings_commands::get_settings},
      {"update_settings", {update_settings_input}, settings_commands::update_settings},
      // Windows.
      {"show_main_window", {}, window_commands::show_main_window},
      {"hide_main_window", {}, window_commands::hide_main_window},
      {"minimize_window", {}, window_commands::minimize_window},
      {"toggle_maximize_window", {}, window_commands::toggle_maximize_window},
      {"is_window_maximized", {}, window_commands::is_window_maximized},
      {"close_window", {}, window_commands::close_window},
      {"open_floating_window", {}, window_commands::open_floating_window},
      {"close_floating_window", {}, window_commands::close_floating_window},
      {"toggle_floating_window", {}, window_commands::toggle_floating_window},
      {"set_floating_window_position",
       {{"x", ArgType::Int32, kRequired}, {"y", ArgType::Int32, kRequired}},
       window_commands::set_floating_window_position},
      {"get_floating_window_position", {}, window_commands::get_floating_window_position},
      {"open_quick_note_window", {}, window_commands::open_quick_note_window},
      {"close_quick_note_window", {}, window_commands::close_quick_note_window},
      {"toggle_quick_note_window", {}, window_commands::toggle_quick_note_window},
      {"open_clipboard_panel", {}, window_commands::open_clipboard_panel},
      {"close_clipboard_panel", {}, window_commands::close_clipboard_panel},
      {"toggle_clipboard_panel", {}, window_commands::toggle_clipboard_panel},
      // Settings: the day plan on other computers.
      {"get_sync_status", {}, sync_commands::get_sync_status},
      {"set_sync_folder", {{"folder", ArgType::String, kOptional}}, sync_commands::set_sync_folder},
      {"choose_sync_folder", {}, sync_commands::choose_sync_folder},
      {"set_device_name", {{"name", ArgType::String, kRequired}}, sync_commands::set_device_name},
      // Settings: start at login.
      {"get_start_at_login", {}, login_start_commands::get_start_at_login},
      {"set_start_at_login",
       {{"enabled", ArgType::Boolean, kRequired}},
       login_start_commands::set_start_at_login},
      // Settings: the global keys on this desktop.
      {"get_shortcut_setup", {}, shortcut_setup_commands::get_shortcut_setup},
      {"add_desktop_shortcuts", {}, shortcut_setup_commands::add_desktop_shortcuts},
      {"remove_desktop_shortcuts", {}, shortcut_setup_commands::remove_desktop_shortcuts},
  };
}

}  // namespace

// The view stays valid until the program's static objects are destroyed at exit, so callers may
// keep it. Rows stand in the order written above, not sorted by name, so a binary search on the
// name would miss commands.
std::span<const CommandSpec> command_table() {
  // Built by the first call; if several threads arrive together, one builds it and the others
  // wait. It is const from then on, so reading it needs no lock.
  static const std::vector<CommandSpec> table = build_table();
  return table;
}

}  // namespace vyn
