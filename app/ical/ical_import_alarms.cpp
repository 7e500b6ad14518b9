// The VALARM blocks of a VEVENT: what the alarm does and when.
#include <algorithm>
#include <cctype>

#include "app/ical/code_page.h"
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

bool localPathOfFileUri(std::string_view uri, std::string& path) {
    if (!startsWithNoCase(uri, "file:")) return false;
    std::string_view rest = uri.substr(5);
    if (rest.substr(0, 2) == "//") {
        // The authority: nothing or "localhost"; any other host is a share.
        rest.remove_prefix(2);
        size_t slash = rest.find('/');
        if (slash == std::string_view::npos) return false;
        std::string_view host = rest.substr(0, slash);
        if (!host.empty() && !equalsNoCase(host, "localhost")) return false;
        rest.remove_prefix(slash);
    }
    // "/C:/..." : a drive letter, a colon and a slash.
    if (rest.size() < 4 || rest[0] != '/' || !std::isalpha(static_cast<unsigned char>(rest[1])) ||
        rest[2] != ':' || (rest[3] != '/' && rest[3] != '\\'))
        return false;
    rest.remove_prefix(1);
    std::string out;
    for (size_t i = 0; i < rest.size(); ++i) {
        char ch = rest[i];
        if (ch == '%') {
            int32_t hi = -1, lo = -1;
            auto hex = [](char c) {
                return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10
                       : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            };
            // A percent sign needs two characters after it. A bad hex digit or an escaped NUL
            // rejects the whole URI rather than yielding a cut path.
            if (i + 2 >= rest.size()) return false;
            hi = hex(rest[i + 1]);
            lo = hex(rest[i + 2]);
            if (hi < 0 || lo < 0) return false;
            ch = static_cast<char>(hi * 16 + lo);
            i += 2;
            if (ch == '\0') return false;
        }
        // Slashes become backslashes, including ones that were escaped as %2F.
        out += ch == '/' ? '\\' : ch;
    }
    // Escaped bytes beyond ASCII are UTF-8: the path in the ANSI code page,
    // unless it names characters the code page cannot hold.
    bool ascii = true;
    for (char ch : out) ascii = ascii && static_cast<unsigned char>(ch) < 0x80;
    if (!ascii) {
        if (!isValidUtf8(out)) return false;
        std::string ansi = ansiCodePage().fromUtf8(out);
        // A change in the number of '?' between the UTF-8 text and its converted form is taken as
        // characters the code page could not hold, and the path is refused.
        if (std::count(ansi.begin(), ansi.end(), '?') != std::count(out.begin(), out.end(), '?')) return false;
        out = std::move(ansi);
    }
    path = std::move(out);
    return true;
}

// ACTION is matched by substring in a fixed order, so the last match wins: a value containing both
// AUDIO and EMAIL ends as EmailAction. DISPLAY sets alarmAtTime at once even when a later match
// replaces the action.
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
        // A date-only value is ignored. For a date-time, only the local time of day is kept and
        // its date is dropped.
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
        // Whole days ("-P1D", "-P1W") have no time part.
        if (!parseDuration(p.value, sign, days, hours, minutes) &&
            !parseDuration(std::string(trim(p.value)) + "T", sign, days, hours, minutes))
            return;
        // The day count is capped at 100000 so that finish, which multiplies it by 1440 minutes,
        // stays well within range. A later TRIGGER line in the same block replaces an earlier one.
        st.triggerRelative = true;
        st.triggerSign = sign;
        st.triggerDays = std::min<int64_t>(days, 100000);
        st.triggerHours = hours;
        st.triggerMinutes = minutes;
    } else if (equalsNoCase(p.name, "X-DSOFTWARE-DISPLAYALM-ATBOOT")) {
        e.alarmAtStartup = trim(p.value) == "1" ? 1 : 0;
    } else if (equalsNoCase(p.name, "X-DSOFTWARE-DISPLAYALM-DAYSPRIOR")) {
        int32_t n;
        // A value outside 0..99, or one without a leading number, leaves the field as it was.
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

// The buffered lines of the block are replayed in two passes. The first pass looks only for
// ACTION:NONE. The second pass feeds every line through alarmLine, so ACTION may come after
// ATTACH. Event fields set by an earlier VALARM are not cleared, and a later block overwrites
// them.
void VeventParser::endAlarm() {
    VeventState& st = st_;
    Event& e = st.s.ev;
    // "ACTION:NONE" marks a block that is no alarm (often with a trigger in
    // 1976): nothing of it counts.
    for (const auto& text : st.alarmLines) {
        ContentLine p;
        if (splitContentLine(text, p) && equalsNoCase(p.name, "ACTION") && equalsNoCase(trim(p.value), "NONE"))
            return;
    }
    // The reset keeps the previous VALARM's action and attachment out of this block.
    st.action = NoAction;
    st.attachSeen = false;
    st.attach.clear();
    for (const auto& text : st.alarmLines) {
        ContentLine p;
        if (splitContentLine(text, p)) alarmLine(p);
    }
    switch (st.action) {
        case AudioAction: {
            // Only a local file may be played; a URL or network path is dropped.
            std::string path = st.attach;
            // A file: URI that cannot become a drive path drops the sound; one that can is
            // replaced by its converted path. The path must be strictly shorter than the field's
            // size, and a longer one is dropped rather than cut.
            if (startsWithNoCase(path, "file:") && !localPathOfFileUri(st.attach, path)) break;
            if (st.attachSeen && isLocalFilePath(path) && path.size() < sizeof e.alarmSoundFile) {
                setField(e.alarmSoundFile, path);
                e.alarmSoundEnabled = 1;
            }
            break;
        }
        // Email and procedure attachments are stored without the local-path test. finish switches
        // both features off because of the touched flags and the program field.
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
