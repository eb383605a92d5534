// The day plan's sync loop: one round takes in what other computers' files
// brought (their changes merged into the task list, which is saved and sent
// to the windows as after any change; their focus sessions into the focus
// history), then puts this computer's log on disk and compacts it when due.
// The loop rests until the folder watcher or a change made here wakes it.
#pragma once

namespace vyn {

class AppContext;

// One round. Answers whether the loop should come back without being woken.
bool sync_tick(AppContext& context);

}  // namespace vyn
