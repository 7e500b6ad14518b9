// A clock that a test build of the program can be driven by: it reads the
// local date and time from a small text file ("2024-06-15 09:00", seconds
// optional) each time it is asked, so that a test can make an alarm fall due
// at a chosen minute by rewriting the file. When the file is missing or
// unreadable the fallback clock answers. Only test builds install it.
#pragma once

#include <string>

#include "common/env.h"

namespace tavrin {

// "YYYY-MM-DD HH:MM" or "YYYY-MM-DD HH:MM:SS", surrounding blanks and line
// ends allowed; false for anything else or an impossible date or time.
bool parseClockText(const std::string& text, DateTime& out);

class FileClock : public Clock {
public:
    explicit FileClock(std::string path, const Clock& fallback = systemClock())
        : path_(std::move(path)), fallback_(fallback) {}
    DateTime localNow() const override;
    // The file's local time converted through the time-zone seam.
    DateTime utcNow() const override;

private:
    std::string path_;
    const Clock& fallback_;
};

}  // namespace tavrin
