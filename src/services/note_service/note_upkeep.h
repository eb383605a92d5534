// The notes' background work, run by a loop that rests while there is none:
// taking in what other programs changed in the notes folder as soon as the
// watcher reports it (so windows show it without being asked), and letting
// go of the search cache once searches have stopped for some minutes, so an
// idle app does not carry every note's text.
#pragma once

namespace vyn {

class AppContext;

// One round of upkeep under the note service lock. Answers whether there is
// more to do later (a cache is still held); false also when the lock is
// unusable.
bool note_upkeep_tick(AppContext& context);

}  // namespace vyn
