// Recognition of the text in the history's images, so a screenshot can be
// found by a word in it. A background loop of its own calls the tick; it
// runs at the lowest priority the system has (os::lower_current_thread_
// priority), holds no lock while the engine works, and rests (no wake-ups at
// all) while no image waits: a capture wakes it. Each tick recognises one
// image, newest first, and stores its text with the item; with "Sensitive
// content" on, an image whose text looks like a secret is removed instead.
// Thread-safe: one tick at a time (the loop's).
#pragma once

namespace vyn {

class AppContext;

// Recognises the next image waiting. Answers whether to go on (false when
// none waits, or the system recognises no text).
bool recognition_tick(AppContext& context);

}  // namespace vyn
