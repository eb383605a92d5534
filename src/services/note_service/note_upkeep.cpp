/*
 * Runs one round under the lock: outside changes are taken in and announced before the search
 * cache is considered.
 */
#include "services/note_service/note_upkeep.h"

#include "app/app_state.h"

namespace vyn {

bool note_upkeep_tick(AppContext& context) {
  auto service = context.state.notes.lock();
  if (!service) return false;
  if ((*service)->take_outside_changes()) (*service)->announce_change();
  return (*service)->release_idle_search_cache();
}

}  // namespace vyn
