// The finishing steps of an import: an event completed at END:VEVENT, the
// whole text parsed with overridden instances applied, and the events added.
#include <cstdio>
#include <map>
#include <new>

#include "app/ical/code_page.h"
#include "app/ical/ical_import_rules.h"
#include "app/ical/ical_import_vevent.h"
#include "common/env.h"
#include "common/holidays.h"
#include "common/occurrence.h"

namespace tavrin::ical::detail {

std::optional<Date> VeventParser::localDateOf(const RawValue& raw, std::string_view item, int32_t shift) {
    TimeValue v;
    if (!parseTimeValue(item, v)) return std::nullopt;
    if (!v.hasTime) return addDays(v.date, shift);
    std::string_view tzid = paramValue(raw.params, "TZID");
    return toLocal(v, tzid, zones_).local.date;
}

bool VeventParser::finish(Parsed& out) {
    VeventState& st = st_;
    Event& e = st.s.ev;
    if (!st.startSeen || !st.summarySeen) return false;

    // Relative alarm trigger: the start time (00:00 all-day) moved by it.
    if (st.triggerRelative) {
        int32_t base = e.timed ? e.startHour * 60 + e.startMinute : 0;
        int64_t offset = st.triggerDays * 1440 + st.triggerHours * 60 + st.triggerMinutes;
        int64_t t = ((base + st.triggerSign * (offset % 1440)) % 1440 + 1440) % 1440;
        if (offset >= 1440) {
            if (st.triggerSign < 0) {
                // Days before: the alarm starts that many days ahead ("days
                // prior") at the time of day the trigger gives.
                int64_t prior = offset <= base ? 0 : (offset - base + 1439) / 1440;
                if (prior > 99) {
                    prior = 99;
                    st.inexact = true;
                }
                e.alarmDaysPrior = static_cast<int32_t>(prior);
            } else {
                st.inexact = true;   // days after the start: only the time of day stays
            }
        }
        e.alarmHour = static_cast<int32_t>(t / 60);
        e.alarmMinute = static_cast<int32_t>(t % 60);
    }

    bool present = false, complete = false, hasCount = false;
    int64_t count = 0;
    applyRule(e, present, complete, hasCount, count);
    Date zoneStart = st.start.zone.date;
    if (!present) {
        e.frequency = OneTime;
        e.type = Scheduled;
    } else if (!complete) {
        switch (e.frequency) {
            case Weekly:
                e.weeklyDays = 1 << dayOfWeek(zoneStart);
                break;
            case Monthly:
                e.monthlyByPosition = 0;
                e.monthlyDate = zoneStart.day;
                break;
            case Yearly:
                e.yearlyByPosition = 0;
                e.yearlyMonth = e.yearlyPositionMonth = zoneStart.month;
                e.yearlyDate = zoneStart.day;
                break;
            default:
                break;
        }
        // A yearly rule every few years is a Scheduled event's (birthdays,
        // anniversaries and holidays come every year).
        if (e.frequency != Yearly || e.yearlyInterval > 1) e.type = Scheduled;
        complete = true;   // the gaps are filled (Daily keeps its defaults)
    } else if (e.frequency != Yearly ||
               (e.yearlyByPosition && (e.type == Birthday || e.type == Anniversary))) {
        e.type = Scheduled;
    }

    // Keep the days of the rule's own zone.
    int32_t shift = daysBetween(zoneStart, st.start.local.date);
    if (present) {
        shiftRule(e, shift);
        if (e.hasEndDate()) {
            Date end = addDays(e.endDate(), shift);
            e.endMonth = end.month;
            e.endDay = end.day;
            e.endYear = end.year;
        }
    }

    // An all-day event of several days: a one-time event becomes a daily
    // one through its last day; a recurring one keeps its first day only.
    if (!e.timed && !st.lastDaySeen && st.wholeDays >= 1) {
        st.lastDaySeen = true;
        st.lastDay = addDays(st.startValue.date, st.wholeDays - 1);
    }
    if (!e.timed && st.lastDaySeen && isValidDate(st.lastDay) && isBefore(st.startValue.date, st.lastDay)) {
        if (!present) {
            e.frequency = Daily;
            e.dailyInterval = 1;
            e.dailyWeekdaysOnly = 0;
            Date last = addDays(st.lastDay, shift);
            e.endMonth = last.month;
            e.endDay = last.day;
            e.endYear = last.year;
            present = complete = true;
        } else {
            st.inexact = true;
        }
    }

    if (e.timed) {
        e.type = Scheduled;
        if (st.endSeen && st.durationSeen) return false;
        int64_t start = e.startHour * 60 + e.startMinute;
        int64_t end = start;   // neither: a moment without duration
        if (st.endSeen) {
            int64_t days = dayNumber(st.end.local.date) - dayNumber(st.start.local.date);
            end = days > 0 ? 1439 : days < 0 ? -1 : st.end.local.hour * 60 + st.end.local.minute;
        } else if (st.durationSeen) {
            end = std::min<int64_t>(start + st.durationMinutes, 1439);
        }
        if (end < start) return false;
        e.endHour = static_cast<int32_t>(end / 60);
        e.endMinute = static_cast<int32_t>(end % 60);
    }

    if (present && hasCount) {
        e.type = Scheduled;
        e.endMonth = e.endDay = e.endYear = -1;
        std::optional<Date> d = nthOccurrence(e, count);
        if (d) {
            e.endMonth = d->month;
            e.endDay = d->day;
            e.endYear = d->year;
        }
    }
    if (!(e.type == Scheduled && e.frequency != OneTime)) e.endMonth = e.endDay = e.endYear = -1;
    if (e.hasEndDate() && isBefore(e.endDate(), e.startDate())) return false;

    // A computed holiday of the built-in set comes back as itself: its dates
    // (an RDATE list) or its rule are those the exporter writes for it.
    if (st.declaredHoliday && !e.timed) {
        int32_t code = computedHolidayOf(st.start.zone.date, st.rrules, st.rdates);
        if (code >= 0) makeComputedHoliday(e, code);
    }

    // Deleted occurrences, every date of every EXDATE line (a date given
    // twice is kept once when the list is normalised below).
    for (const auto& raw : st.exdates) {
        for (auto item : listItems(raw.value)) {
            auto d = localDateOf(raw, item, shift);
            if (!d || !isValidDate(*d)) continue;
            st.s.exceptions.push_back({d->month, d->day, d->year});
        }
    }

    // Nothing imported may run a program or send mail by itself.
    if (st.taskTouched || e.taskProgram[0]) e.taskEnabled = 0;
    if (st.emailTouched) {
        e.emailEnabled = 0;
        e.emailAttachEnabled = 0;
        e.emailIncludeEnabled = 0;
    }

    st.s.syncCounts();
    if (!st.s.exceptions.empty()) normaliseExceptions(st.s);

    // A birthday or anniversary without a year: the program's own exports
    // write it in 1904 (the first year it has an occurrence in), other
    // programs mark the year they wrote as omitted.
    if ((e.type == Birthday || e.type == Anniversary) && (st.yearOmitted || e.year == 1904)) e.year = -1;

    out.s = std::move(st.s);
    out.inexact = st.inexact;
    out.uid = std::move(st.uid);
    out.cancelled = st.cancelled;
    out.isOverride = false;
    if (st.hasRecurrenceId) {
        auto d = localDateOf(st.recurrenceId, st.recurrenceId.value, shift);
        if (d && isValidDate(*d)) {
            out.isOverride = true;
            out.originalDate = *d;
        }
    }
    return true;
}

}  // namespace tavrin::ical::detail

namespace tavrin::ical {

using namespace detail;

namespace {

void report(const ImportOptions& options, const std::string& text) {
    if (options.progress) options.progress(text);
}

}  // namespace

std::vector<StoredEvent> parseIcs(const char* data, size_t size, const ImportOptions& options,
                                  std::vector<std::string>* inexact) {
    report(options, "Unwrapping ICS");
    std::string text;
    {
        std::string ansi = fileTextToAnsi(std::string_view(data, size));
        text = unfoldText(ansi.data(), ansi.size());
    }
    report(options, "Reading Time Zones");
    std::vector<ImportedZone> zones = readVtimezones(text);
    ZoneResolver resolver(zones);
    VeventParser parser(options, resolver);

    // The events and, beside them, what links overridden instances to them.
    struct Link {
        std::string uid;
        bool isOverride = false;
        bool cancelled = false;
        bool inexact = false;
        Date originalDate;
    };
    std::vector<StoredEvent> out;
    std::vector<Link> links;
    {
        // Room for every event at once: the records are large, and growing
        // the list step by step would move them again and again.
        size_t events = 0;
        forEachLine(text, [&](std::string_view line) {
            if (startsWithNoCase(line, "BEGIN:VEVENT")) ++events;
            return true;
        });
        out.reserve(events);
        links.reserve(events);
    }
    bool inEvent = false;
    int32_t number = 0;
    Parsed p;
    forEachLine(text, [&](std::string_view line) {
        if (!inEvent) {
            if (startsWithNoCase(line, "BEGIN:VEVENT")) {
                inEvent = true;
                parser.begin();
                ++number;
                if (options.progress) {
                    char buf[48];
                    std::snprintf(buf, sizeof buf, "Reading Event %d", number);
                    options.progress(buf);
                }
            }
            return true;
        }
        if (startsWithNoCase(line, "END:VEVENT")) {
            inEvent = false;
            if (parser.finish(p)) {
                out.push_back(std::move(p.s));
                links.push_back({std::move(p.uid), p.isOverride, p.cancelled, p.inexact, p.originalDate});
            }
            return true;
        }
        parser.line(line);
        return true;
    });
    text = std::string();

    // Overridden instances: the original date becomes a deleted occurrence of
    // the master event; the override stays as its own one-time event, and a
    // cancelled one only deletes.
    std::map<std::string, size_t> masters;
    for (size_t i = 0; i < out.size(); ++i) {
        if (!links[i].isOverride && !links[i].uid.empty() && out[i].ev.frequency != OneTime)
            masters.emplace(links[i].uid, i);
    }
    std::vector<bool> touched(out.size(), false);
    for (size_t i = 0; i < out.size(); ++i) {
        if (!links[i].isOverride) continue;
        auto it = masters.find(links[i].uid);
        if (it == masters.end()) continue;
        StoredEvent& master = out[it->second];
        const Date& d = links[i].originalDate;
        master.exceptions.push_back({d.month, d.day, d.year});   // duplicates go when normalised
        touched[it->second] = true;
        Event& e = out[i].ev;
        e.frequency = OneTime;
        e.endMonth = e.endDay = e.endYear = -1;
        e.type = Scheduled;
    }
    size_t kept = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        if (links[i].cancelled && links[i].isOverride) continue;
        if (touched[i]) normaliseExceptions(out[i]);
        out[i].syncCounts();
        if (inexact && links[i].inexact) inexact->push_back(fieldText(out[i].ev.name));
        if (kept != i) out[kept] = std::move(out[i]);
        ++kept;
    }
    out.resize(kept);
    return out;
}

int32_t addImportedEvents(EventTable& table, std::vector<StoredEvent>& events, ImportResult& result) {
    int32_t added = 0;
    result.uniqueIds.reserve(result.uniqueIds.size() + events.size());
    if (table.events.empty()) {
        // An empty table takes the whole list as it is.
        table.events = std::move(events);
        for (auto& s : table.events) {
            s.syncCounts();
            s.ev.uniqueId = ++table.lastUniqueId;
            result.uniqueIds.push_back(table.lastUniqueId);
            ++added;
        }
        events.clear();
        if (added > 0) sortEventTable(table);
        result.added += added;
        return added;
    }
    table.events.reserve(table.events.size() + events.size());
    for (auto& s : events) {
        // As addEvent, without copying what the event owns.
        s.syncCounts();
        s.ev.uniqueId = table.lastUniqueId + 1;
        table.events.push_back(std::move(s));
        ++table.lastUniqueId;
        result.uniqueIds.push_back(table.lastUniqueId);
        ++added;
    }
    events.clear();
    if (added > 0) sortEventTable(table);
    result.added += added;
    return added;
}

bool importIcsFile(EventTable& table, const std::string& path, const ImportOptions& options,
                   ImportResult& result) {
    std::vector<uint8_t> bytes;
    if (env().fs->readAll(path, bytes) != FileSystem::ReadResult::Ok) {
        showMessage("Failed to open file for reading:\n" + path, PromptButtons::Ok, PromptIcon::Warning);
        return false;
    }
    std::vector<StoredEvent> events;
    try {
        events = parseIcs(reinterpret_cast<const char*>(bytes.data()), bytes.size(), options, &result.inexact);
    } catch (const std::bad_alloc&) {
        showMessage("Insufficient memory error.");
        return false;
    }
    bytes = {};
    report(options, "Importing Events");
    try {
        addImportedEvents(table, events, result);
    } catch (const std::bad_alloc&) {
        showMessage("Insufficient memory error.");
    }
    return true;
}

}  // namespace tavrin::ical
