// Runs a call into a foreign library (the mail client's Simple MAPI) so that
// a fault inside it (an access violation, an illegal instruction, a division
// by zero...) comes back to the caller as the fault's code instead of ending
// the program.
#pragma once

#include <cstdint>

namespace tavrin {

struct GuardedFault {
    uint32_t code = 0;        // the exception code, 0 when the call returned
    uintptr_t address = 0;    // where it happened
};

// Calls fn(arg) on this thread inside an exception frame of its own. When
// the call faults, the frames the call left behind are unwound and the
// function returns false with the fault's code; frames of the call are left
// as they are (nothing of the caller's that owns memory may live between
// this call and the fault). True when fn returned normally.
bool runGuarded(void (*fn)(void*), void* arg, GuardedFault& fault);

}  // namespace tavrin
