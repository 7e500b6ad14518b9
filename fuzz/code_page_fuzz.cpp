// The text conversions of iCalendar files over arbitrary bytes: no crash, no
// read past the input; Windows-1252 text survives UTF-8 and back; what the
// file reader makes of any bytes is text the export can write again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/ical/code_page.h"

using namespace tavrin::ical;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const CodePage& page = windows1252();
    // Any bytes are Windows-1252 text: to UTF-8 and back gives them again.
    std::string utf8 = page.toUtf8(bytes);
    if (!isValidUtf8(utf8) || page.fromUtf8(utf8) != bytes) std::abort();
    // Well-formed UTF-8 never grows on the way to a single-byte page.
    if (isValidUtf8(bytes) && page.fromUtf8(bytes).size() > size) std::abort();
    // Malformed input is still converted without a fault.
    (void)page.fromUtf8(bytes);
    std::string ansi = fileTextToAnsi(bytes);
    if (!isValidUtf8(page.toUtf8(ansi))) std::abort();
    return 0;
}
