// Command handlers for the day plan's sync settings. Arguments arrive
// already read by the command bridge.
#pragma once

#include "app/command.h"

namespace vyn::sync_commands {

// No arguments; answers the sync status (SyncService::status()).
CommandResult get_sync_status(AppContext& context, const Json& args);
// {"folder": text or null}: moves to that sync folder (null or "": the
// default one); answers the new status and sends "sync:changed". Fails with
// InvalidInput saying why the folder cannot be used.
CommandResult set_sync_folder(AppContext& context, const Json& args);
// No arguments: asks the person for another sync folder with the desktop's
// folder dialog, opened at the current one, and answers {"outcome",
// "status"}. "chosen": moved there exactly as set_sync_folder does;
// "cancelled": nothing changed; "unavailable": this system shows no dialog
// (the browser host), so the folder is typed in with set_sync_folder. Fails
// as set_sync_folder does when the chosen folder cannot be used, and with
// WindowError when the dialog cannot be shown.
CommandResult choose_sync_folder(AppContext& context, const Json& args);
// {"name": text}: this computer's name as the others list it; answers the
// new status and sends "sync:changed".
CommandResult set_device_name(AppContext& context, const Json& args);

}  // namespace vyn::sync_commands
