/*
 * Outside Windows the platform's page is the built-in Windows-1252 table.
 */
#include "app/ical/code_page.h"

namespace tavrin::ical {

const CodePage& platformCodePage() { return windows1252(); }

}  // namespace tavrin::ical
