// The settings the event mapping reads: the defaults of events that arrive
// from Outlook, the Outlook category filter and which appointment field
// carries the comment.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "conduit/sync_record.h"

namespace tavrin {

// The `newevent` values, read once when the engine is loaded.
struct NewEventDefaults {
    int32_t alarmDaysPrior = 3;
    int32_t alarmAtStartup = 1;
    int32_t alarmAtTime = 0;
    int32_t alarmHour = 8;
    int32_t alarmMinute = 0;
    int32_t alarmSoundEnabled = 0;
    std::string alarmSoundFile;
    int32_t emailEnabled = 0;
    int32_t emailDaysPrior = 0;
    std::string emailTo;
    int32_t emailIncludeEnabled = 0;
    std::string emailIncludeFile;
    int32_t emailAttachEnabled = 0;
    std::string emailAttachFile;
    int32_t emailPrompt = 1;
};
NewEventDefaults loadNewEventDefaults();

// The `outlook` category filter, read at the start of each run.
struct OutlookCategoryFilter {
    int32_t type = 0;     // 0 exclude the listed categories, 1 include only them
    int32_t option = 1;   // 0 a failing record is ignored; 1 it comes without its note
    std::vector<std::string> names;
};
OutlookCategoryFilter loadOutlookCategoryFilter();

// Everything the mapping needs besides the event table.
struct MappingSettings {
    NewEventDefaults defaults;
    OutlookCategoryFilter filter;
    int32_t commentMap = 0;   // 1 the comment travels in the Body, else in the Location
};
MappingSettings loadMappingSettings();

// How many bytes of a comment survive the trip to Outlook and back: the whole
// read buffer for the Body, the 254 characters the Location is given.
size_t carriedCommentLength(const MappingSettings& s);

bool passesOutlookCategoryFilter(const SyncRecord& record, const OutlookCategoryFilter& filter);

}  // namespace tavrin
