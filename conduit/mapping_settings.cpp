/*
 * Reads the conduit's mapping options from settings: the defaults for new events, the Outlook
 * category filter and the comment mapping mode. It also applies the filter to an incoming record's
 * comma-separated category list. loadMappingSettings calls both loaders and reads commentMap, and
 * carriedCommentLength turns that mode into the comment length used when comparing notes.
 */
#include "conduit/mapping_settings.h"

#include "common/env.h"

namespace tavrin {

NewEventDefaults loadNewEventDefaults() {
    NewEventDefaults d;
    d.alarmDaysPrior = settingInt("newevent", "alarmdays", 3);
    d.alarmAtStartup = settingInt("newevent", "alarmboot", 1);
    d.alarmAtTime = settingInt("newevent", "alarmtime", 0);
    d.alarmHour = settingInt("newevent", "alarmhour", 8);
    d.alarmMinute = settingInt("newevent", "alarmmin", 0);
    d.alarmSoundEnabled = settingInt("newevent", "alarmsound", 0);
    d.alarmSoundFile = settingText("newevent", "alarmsoundfile", "");
    d.emailEnabled = settingInt("newevent", "email", 0);
    d.emailDaysPrior = settingInt("newevent", "emaildays", 0);
    std::string to = settingText("newevent", "emailto", "");
    // An address longer than 79 characters is dropped entirely, not cut.
    d.emailTo = to.size() <= 79 ? to : std::string();
    d.emailIncludeEnabled = settingInt("newevent", "emailinc", 0);
    d.emailIncludeFile = settingText("newevent", "emailincfile", "");
    d.emailAttachEnabled = settingInt("newevent", "emailatt", 0);
    d.emailAttachFile = settingText("newevent", "emailattfile", "");
    d.emailPrompt = settingInt("newevent", "emailprompt", 1);
    return d;
}

OutlookCategoryFilter loadOutlookCategoryFilter() {
    OutlookCategoryFilter f;
    f.type = settingInt("outlook", "catfiltertype", 0);
    f.option = settingInt("outlook", "catfilteroption", 1);
    int32_t count = settingInt("outlook", "catfiltercount", 0);
    // Names are read as catfilter0, catfilter1 and so on, up to the stored count, stopping early
    // at the first empty name.
    for (int32_t i = 0; i < count; ++i) {
        std::string name = settingText("outlook", "catfilter" + std::to_string(i), "");
        if (name.empty()) break;
        f.names.push_back(name);
    }
    return f;
}

MappingSettings loadMappingSettings() {
    MappingSettings s;
    s.defaults = loadNewEventDefaults();
    s.filter = loadOutlookCategoryFilter();
    s.commentMap = settingInt("outlook", "commentmap", 0);
    return s;
}

size_t carriedCommentLength(const MappingSettings& s) {
    // Mode 1 allows the note buffer size minus one; any other mode allows 254.
    return s.commentMap == 1 ? size_t(kSyncNoteBufferSize - 1) : size_t(254);
}

namespace {

std::string trimmed(const std::string& s) {
    const char* blanks = " \t\r\n";
    size_t a = s.find_first_not_of(blanks);
    if (a == std::string::npos) return {};
    size_t b = s.find_last_not_of(blanks);
    return s.substr(a, b - a + 1);
}

bool equalIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        // Only ASCII letters are folded; every other byte must match exactly.
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

}  // namespace

bool passesOutlookCategoryFilter(const SyncRecord& record, const OutlookCategoryFilter& filter) {
    // Type 1 is an include list, and a listed category passes. Other types exclude, so a listed
    // category fails and an empty list passes everything. An empty include list passes nothing.
    bool include = filter.type == 1;
    if (!include && filter.names.empty()) return true;
    std::string text = fieldText(record.categories);
    size_t start = 0;
    // Using <= makes the piece after the last comma get checked. Example: "Work, home" against the
    // include list {"HOME"} trims the second piece to "home", which matches, so the record passes.
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        if (comma == std::string::npos) comma = text.size();
        std::string name = trimmed(text.substr(start, comma - start));
        if (!name.empty())
            for (const auto& listed : filter.names)
                if (equalIgnoringCase(name, listed)) return include;
        start = comma + 1;
    }
    return !include;
}

}  // namespace tavrin
