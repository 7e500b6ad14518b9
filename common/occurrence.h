// When events happen: the occurrence engine.
#pragma once

#include "event_table.h"

namespace tavrin {

// Drops deleted occurrences that no longer match the rule and moves the start
// of a recurring event past deleted leading occurrences. True if anything
// changed.
bool normaliseExceptions(StoredEvent& e);

}  // namespace tavrin
