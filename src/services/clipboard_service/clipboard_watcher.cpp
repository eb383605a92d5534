#include "services/clipboard_service/clipboard_watcher.h"

#include "app/app_state.h"

namespace vyn {

void clipboard_watch_tick(AppContext&) {}

}  // namespace vyn
