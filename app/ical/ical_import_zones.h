// Time zones of an import: the VTIMEZONE blocks of the file, UTC, the
// user's own zone and the system's database, and times converted from them.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/ical/ical_import.h"
#include "app/ical/ical_import_values.h"

namespace tavrin::ical::detail {

// UTC under its common names.
bool isUtcName(std::string_view tzid);

// The zones of a parse: the file's own, then the system's (looked up once).
// Times given in the user's own zone (its TZID as the export writes it) are
// local wall-clock times as they stand, whatever rules the file carries.
class ZoneResolver {
public:
    enum Kind { Unknown, Local, Utc, Rule };

    explicit ZoneResolver(const std::vector<ImportedZone>& zones);

    // What a TZID names; rule is set for a zone with rules.
    Kind find(std::string_view tzid, const ZoneRule*& rule);

private:
    const std::vector<ImportedZone>& zones_;
    std::string localTzid_;
    std::map<std::string, std::optional<ZoneRule>> system_;
};

// Where a time value lives: its own wall time (the zone's calendar) and the
// local wall time it becomes.
struct Moment {
    DateTime zone;
    DateTime local;
};
Moment toLocal(const TimeValue& v, std::string_view tzid, ZoneResolver& zones);

}  // namespace tavrin::ical::detail
