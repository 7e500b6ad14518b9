// The Windows Simple MAPI library behind the SimpleMapi seam.
#pragma once

#include <memory>

#include "app/mail/mapi_send.h"

namespace tavrin {

// Loads "MAPI32.DLL" when the machine says Simple MAPI is there (the value
// "MAPI" = "1" under "SOFTWARE\Microsoft\Windows Messaging Subsystem" of the
// local machine), with the system's file-error boxes suppressed, and finds
// all twelve entry points; nullptr otherwise. Freed with the object.
std::unique_ptr<SimpleMapi> loadSimpleMapi();

}  // namespace tavrin
