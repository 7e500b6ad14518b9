/*
 * Checks the moon-phase request and adds each full or new moon in its range as a one-time, all-day
 * scheduled event. The name is the prefix plus the phase's local time from the TimeFormat
 * callback. Events are appended through addEvent, skipping any already present. The category text
 * is cleaned once and shared by every added event. After adding, a "Moon" category may be created
 * in the same table.
 */
#include "moon_phase_events.h"

#include <cctype>
#include <cstring>
#include <new>

#include "common/env.h"
#include "common/moon.h"

namespace tavrin::options {

namespace {

bool sameIgnoringCase(const std::string& a, const char* b) {
    size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

void copyField(char* field, size_t size, const std::string& text) {
    std::memset(field, 0, size);
    // Clears the whole field first so it always ends in NUL; text of size or more bytes is cut to
    // size - 1, e.g. 300 characters into a 256-byte field keeps 255.
    std::memcpy(field, text.data(), text.size() < size ? text.size() : size - 1);
}

// A phase counts as present only when date, type Scheduled, OneTime, untimed and name all match,
// so renaming or timing an earlier copy lets it be added again.
bool alreadyThere(const EventTable& table, const Date& d, const std::string& name) {
    for (const StoredEvent& s : table.events) {
        const Event& e = s.ev;
        if (e.month == d.month && e.day == d.day && e.year == d.year && e.type == Scheduled &&
            e.frequency == OneTime && e.timed == 0 && name == e.name)
            return true;
    }
    return false;
}

}  // namespace

const char* const kSelectSomethingToAdd = "Select something to add";
const char* const kEndBeforeStart = "The ending date can not be earlier than the starting date";
const char* const kFromBefore2000 = "\"From\" date cannot be before January 1, 2000";

MoonPhaseRequest initialMoonPhaseRequest(const Date& today) {
    MoonPhaseRequest r;
    r.from = today;
    // Today 2024-03-15 gives the range 2024-03-15 to 2034-12-31.
    r.to = Date{12, 31, today.year + 10};
    return r;
}

std::string checkMoonPhaseRequest(const MoonPhaseRequest& r, int32_t& field) {
    if (!r.fullMoons && !r.newMoons) {
        field = MoonPhaseRequest::WhatToAdd;
        return kSelectSomethingToAdd;
    }
    // Tested in this order, so a request with nothing ticked reports WhatToAdd even when the dates
    // are wrong too, and a reversed range reports To before the 2000 limit is checked.
    if (dayNumber(r.to) < dayNumber(r.from)) {
        field = MoonPhaseRequest::To;
        return kEndBeforeStart;
    }
    if (dayNumber(r.from) < dayNumber(Date{1, 1, 2000})) {
        field = MoonPhaseRequest::From;
        return kFromBefore2000;
    }
    field = 0;
    return "";
}

std::string cleanedCategoryText(const std::string& text) {
    Event e{};
    // The text is cut to the event's category field before duplicates are removed, so the result
    // never exceeds what an event can hold.
    copyField(e.categories, sizeof e.categories, text);
    removeDuplicateCategories(e);
    return e.categories;
}

int32_t addMoonPhaseEvents(EventTable& table, const MoonPhaseRequest& r, const TimeFormat& time) {
    const std::string category = cleanedCategoryText(r.category);
    MoonPhases phases = moonPhases(r.from, r.to);
    int32_t added = 0;
    // Returns false on the first failed addEvent; events added before it stay in the table and in
    // `added`.
    auto addAll = [&](const std::vector<DateTime>& list, const char* prefix) {
        for (const DateTime& t : list) {
            std::string name = std::string(prefix) + time(t.hour, t.minute, true);
            if (alreadyThere(table, t.date, name)) continue;
            StoredEvent s;
            newEvent(s, t.date.month, t.date.day, t.date.year, -1);
            s.ev.type = Scheduled;
            s.ev.frequency = OneTime;
            copyField(s.ev.name, sizeof s.ev.name, name);
            copyField(s.ev.categories, sizeof s.ev.categories, category);
            if (addEvent(table, s.ev, s.comment, s.exceptions) < 0) return false;
            ++added;
        }
        return true;
    };
    try {
        // A reservation of 30 slots per calendar year is only a hint; a bad_alloc here is
        // swallowed and any real shortage surfaces through addEvent.
        size_t years = size_t(r.to.year - r.from.year + 1);
        table.events.reserve(table.events.size() + 15 * years * 2);
    } catch (const std::bad_alloc&) {
    }
    // The && short-circuits, so a failure among the full moons skips the new moons entirely.
    bool ok = (!r.fullMoons || addAll(phases.fullMoons, "Full moon ")) &&
              (!r.newMoons || addAll(phases.newMoons, "New moon "));
    // Runs even after a failure, as long as at least one event went in; the comparison with "Moon"
    // is exact, while the lookup of an existing category ignores case.
    if (added > 0 && category == "Moon") {
        bool exists = false;
        for (const Category& c : table.categories)
            if (sameIgnoringCase(c.name, "Moon")) exists = true;
        if (!exists) {
            Category c{};
            copyField(c.name, sizeof c.name, "Moon");
            copyField(c.backgroundColor, sizeof c.backgroundColor, "B7B7FF");
            c.border = 1;
            c.filterSelected = 1;
            table.categories.push_back(c);
        }
    }
    // -1 hides the count, but the table still holds the added events and any new category.
    return ok ? added : -1;
}

std::string moonPhasesAddedText(int32_t count) {
    return "Added " + std::to_string(count) + " Moon Phase Event" + (count == 1 ? "" : "s");
}

std::string holidaysImportedText(int32_t count) {
    return "Imported " + std::to_string(count) + " Holidays";
}

}  // namespace tavrin::options
