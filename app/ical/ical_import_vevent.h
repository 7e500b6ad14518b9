// One VEVENT as the importer reads it: the state of its lines and the
// parser that fills a new event from them. The parser's work is spread over
// the files of its stages: properties (ical_import_vevent.cpp), alarms
// (ical_import_alarms.cpp), rules (ical_import_rules.cpp) and the finishing
// steps (ical_import_finish.cpp).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/ical/ical_import.h"
#include "app/ical/ical_import_values.h"
#include "app/ical/ical_import_zones.h"
#include "app/ical/ical_text.h"

namespace tavrin::ical::detail {

enum AlarmAction { NoAction, DisplayAction, AudioAction, EmailAction, ProcedureAction };

struct RawValue {
    std::string params;
    std::string value;
};

struct VeventState {
    StoredEvent s;
    bool startSeen = false;
    bool summarySeen = false;
    TimeValue startValue;
    std::string startTzid;
    Moment start;
    bool endSeen = false;
    Moment end;
    bool durationSeen = false;
    int64_t durationMinutes = 0;
    // The last day of an all-day event (DTEND's date is the day after it).
    bool lastDaySeen = false;
    Date lastDay;
    int64_t wholeDays = 0;   // a DURATION of whole days ("P3D")
    // The start's year stands for "no year" (X-APPLE-OMIT-YEAR).
    bool yearOmitted = false;
    bool triggerRelative = false;
    int32_t triggerSign = 1;
    int64_t triggerDays = 0;
    int32_t triggerHours = 0, triggerMinutes = 0;
    bool inAlarm = false;
    // The lines of the open VALARM, read at its end (a block may say only at
    // its end that it is no alarm at all).
    std::vector<std::string> alarmLines;
    AlarmAction action = NoAction;
    bool attachSeen = false;
    std::string attach;
    int32_t nestedZone = 0;
    std::vector<std::string> rrules;
    std::vector<std::string> rdates;
    bool declaredHoliday = false;
    std::vector<RawValue> exdates;
    bool hasRecurrenceId = false;
    RawValue recurrenceId;
    std::string uid;
    bool cancelled = false;
    // What the file said about e-mail and tasks (switched off on arrival).
    bool emailTouched = false;
    bool taskTouched = false;
    // Something the file says was changed to fit the event record.
    bool inexact = false;
};

struct Parsed {
    StoredEvent s;
    std::string uid;
    bool isOverride = false;
    bool cancelled = false;
    bool inexact = false;
    Date originalDate;   // local date of the overridden occurrence
};

// Whether an alarm's sound may be played: a local path, never a URL or a
// network path.
bool isLocalFilePath(const std::string& path);
// The local path of a "file:" URI ("file:///C:/Media/chimes.wav",
// "file://localhost/C:/..."), percent escapes resolved and slashes turned
// into backslashes; false for any other text and for a URI that names a
// host (a network share).
bool localPathOfFileUri(std::string_view uri, std::string& path);

class VeventParser {
public:
    VeventParser(const ImportOptions& options, ZoneResolver& zones);

    void begin() {
        st_ = VeventState{};
        st_.s = template_;
    }

    void line(std::string_view text);
    // Completes the event; false when it is rejected.
    bool finish(Parsed& out);

private:
    void alarmLine(const ContentLine& p);
    void endAlarm();
    void applyRule(Event& e, bool& present, bool& complete, bool& hasCount, int64_t& count);
    std::optional<Date> localDateOf(const RawValue& raw, std::string_view item, int32_t shift);

    const ImportOptions& options_;
    ZoneResolver& zones_;
    StoredEvent template_;
    VeventState st_;
};

}  // namespace tavrin::ical::detail
