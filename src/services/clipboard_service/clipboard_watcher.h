// The clipboard watcher's tick: reads the system clipboard and records new
// text in the history. Run every 500 ms by a background loop; tests call it
// directly.
#pragma once

namespace vyn {

class AppContext;

void clipboard_watch_tick(AppContext& context);

}  // namespace vyn
