// The VALARM blocks of a VEVENT: what the alarm does and when.
#include <cctype>

#include "app/ical/ical_import_vevent.h"

namespace tavrin::ical::detail {

bool isLocalFilePath(const std::string& path) {
    if (path.empty()) return false;
    if (path.size() >= 2 && (path[0] == '\\' || path[0] == '/') && (path[1] == '\\' || path[1] == '/'))
        return false;   // UNC or a "//" network path
    size_t colon = path.find(':');
    if (colon != std::string::npos) {
        // Only a drive letter may stand before a colon ("C:\..."); a scheme
        // ("http:", "file:") names something that is no local file.
        if (colon != 1 || !std::isalpha(static_cast<unsigned char>(path[0]))) return false;
        if (path.find(':', 2) != std::string::npos) return false;
    }
    return true;
}

void VeventParser::alarmLine(const ContentLine& p) {
    VeventState& st = st_;
    Event& e = st.s.ev;
    if (equalsNoCase(p.name, "ACTION")) {
        if (findNoCase(p.value, "DISPLAY") != std::string_view::npos) {
            e.alarmAtTime = 1;
            st.action = DisplayAction;
        }
        if (findNoCase(p.value, "AUDIO") != std::string_view::npos) st.action = AudioAction;
        if (findNoCase(p.value, "EMAIL") != std::string_view::npos) st.action = EmailAction;
        if (findNoCase(p.value, "PROCEDURE") != std::string_view::npos) st.action = ProcedureAction;
        if (st.action == EmailAction) st.emailTouched = true;
        if (st.action == ProcedureAction) st.taskTouched = true;
    } else if (equalsNoCase(p.name, "ATTACH")) {
        bool encoded = false;
        paramValue(p.params, "ENCODING", &encoded);
        if (encoded) return;
        st.attach = unescapeText(p.value);
        st.attachSeen = true;
    } else if (equalsNoCase(p.name, "TRIGGER")) {
        if (equalsNoCase(paramValue(p.params, "VALUE"), "DATE-TIME")) {
            TimeValue v;
            if (!parseTimeValue(p.value, v) || !v.hasTime) return;
            Moment m = toLocal(v, paramValue(p.params, "TZID"), zones_);
            e.alarmHour = m.local.hour;
            e.alarmMinute = m.local.minute;
            st.triggerRelative = false;
            return;
        }
        int32_t sign, hours, minutes;
        int64_t days;
        if (!parseDuration(p.value, sign, days, hours, minutes)) return;
        st.triggerRelative = true;
        st.triggerSign = sign;
        st.triggerHours = hours;
        st.triggerMinutes = minutes;
    } else if (equalsNoCase(p.name, "X-DSOFTWARE-DISPLAYALM-ATBOOT")) {
        e.alarmAtStartup = trim(p.value) == "1" ? 1 : 0;
    } else if (equalsNoCase(p.name, "X-DSOFTWARE-DISPLAYALM-DAYSPRIOR")) {
        int32_t n;
        if (leadingInt(trim(p.value), n) && n >= 0 && n <= 99) e.alarmDaysPrior = n;
    } else if (equalsNoCase(p.name, "X-DSOFTWARE-EMAILALM-SENDTO")) {
        setField(e.emailTo, unescapeText(p.value));
        st.emailTouched = true;
    } else if (equalsNoCase(p.name, "X-DSOFTWARE-EMAILALM-DAYSPRIOR")) {
        int32_t n;
        if (leadingInt(trim(p.value), n) && n >= 0 && n <= 99) e.emailDaysPrior = n;
    } else if (equalsNoCase(p.name, "X-DSOFTWARE-EMAILALM-INCLUDE")) {
        setField(e.emailIncludeFile, unescapeText(p.value));
        st.emailTouched = true;
    } else if (equalsNoCase(p.name, "X-DSOFTWARE-EMAILALM-PROMPT")) {
        e.emailPrompt = trim(p.value) == "1" ? 1 : 0;
        st.emailTouched = true;
    }
}

void VeventParser::endAlarm() {
    VeventState& st = st_;
    Event& e = st.s.ev;
    switch (st.action) {
        case AudioAction:
            // Only a local file may be played; a URL or network path is dropped.
            if (st.attachSeen && isLocalFilePath(st.attach) && st.attach.size() < sizeof e.alarmSoundFile) {
                setField(e.alarmSoundFile, st.attach);
                e.alarmSoundEnabled = 1;
            }
            break;
        case EmailAction:
            if (st.attachSeen) {
                setField(e.emailAttachFile, st.attach);
                st.emailTouched = true;
            }
            break;
        case ProcedureAction:
            if (st.attachSeen) setField(e.taskProgram, st.attach);
            break;
        default:
            break;
    }
}

}  // namespace tavrin::ical::detail
