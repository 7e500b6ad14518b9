// Finding events: the search against a brute-force day-by-day search over
// random tables, the worked cases of the dialog, the order of result rows,
// and rows that keep naming the right event while the table changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <random>

#include "app/editing/find_events.h"
#include "common/occurrence.h"
#include "support/test_env.h"

using namespace tavrin;
using namespace tavrin::editing;

namespace {

// The members are built in declaration order and destroyed in reverse, so saved is built before
// the fakes that env() is pointed at and destroyed after them.
class FindTest : public ::testing::Test {
protected:
    EnvOverride saved;
    test::FakeClock clock;
    test::ScriptedPrompt prompt;
    test::MapSettings settings;
    EventTable table;

    void SetUp() override {
        env().clock = &clock;
        env().prompt = &prompt;
        env().settings = &settings;
        // Tests that count occurrences or acknowledgments depend on this fixed date of January 1,
        // 2024.
        clock.set(1, 1, 2024, 9, 0);
    }

    // Builds an all-day Scheduled event acknowledged through December 31, 2023, so no 2024 day
    // counts as acknowledged unless the change hook says so. The hook runs last so it can override
    // any default, and the return value is the row index.
    int32_t add(const char* name, Date d, const std::function<void(Event&)>& change = {},
                const std::string& comment = "") {
        Event e;
        newEvent(e, d.month, d.day, d.year, -1);
        setField(e.name, name);
        e.type = Scheduled;
        e.setAckThroughDate({12, 31, 2023});
        if (change) change(e);
        return addEvent(table, e, comment, {});
    }

    // Passing an empty displayed filter is enough here because the default scope, AllEvents, does
    // not consult it.
    std::vector<FindRow> find(const std::string& text, FindIn in, Date from, Date through,
                              FindScope scope = FindScope::AllEvents, AckFilter ack = AckFilter::Both) {
        FindQuery q{text, in, from, through, scope, ack};
        std::vector<FindRow> rows;
        EXPECT_TRUE(findEvents(table, q, {}, rows));
        return rows;
    }
};

std::string lowerCopy(std::string s) {
    // The cast to unsigned char keeps negative char values out of tolower, where they are
    // undefined.
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The search written the plain way: every day of the range asked one by one.
std::vector<FindRow> bruteForce(const EventTable& table, const FindQuery& q,
                                const DisplayedFilter& displayed) {
    std::vector<FindRow> rows;
    const std::string needle = lowerCopy(q.text);
    // Occurrence scopes give one row per matching day, and event scopes only the first matching
    // day of each event.
    const bool expand = q.scope == FindScope::AllOccurrences || q.scope == FindScope::DisplayedOccurrences;
    const bool onlyDisplayed = q.scope == FindScope::DisplayedEvents || q.scope == FindScope::DisplayedOccurrences;
    for (const StoredEvent& s : table.events) {
        const Event& e = s.ev;
        if (onlyDisplayed && !displayed(s)) continue;
        auto has = [&](const std::string& field) { return lowerCopy(field).find(needle) != std::string::npos; };
        // "*" matches every event whatever fields are chosen.
        bool match = q.text == "*";
        if (!match && q.in != FindIn::CommentOnly) match = has(e.name);
        if (!match && q.in != FindIn::NameOnly) match = has(s.comment.c_str());
        if (!match && q.in == FindIn::AllFields)
            match = has(e.emailTo) || has(e.emailIncludeFile) || has(e.emailAttachFile) ||
                    has(e.alarmSoundFile) || has(e.taskProgram);
        if (!match) continue;
        // An unreadable ack date becomes -1. The unacknowledged filter then starts at the range
        // start, and the acknowledged filter ends at -1, which leaves no day to search.
        const bool ackValid = e.ackMonth >= 1 && e.ackMonth <= 12 && e.ackDay >= 1 && e.ackDay <= 31;
        const int64_t ack = ackValid ? dayNumber(e.ackThroughDate()) : -1;
        int64_t start = dayNumber(q.from);
        // For example, acknowledged through January 12 with a range from January 1: the search
        // starts on January 13.
        if (q.ack == AckFilter::UnacknowledgedOnly && ack >= start) start = ack + 1;
        int64_t end = dayNumber(q.through);
        if (q.ack == AckFilter::AcknowledgedOnly) end = std::min(end, ack);
        for (int64_t d = start; d <= end; ++d) {
            const Date day = dateFromDayNumber(d);
            if (!occursOn(s, day)) continue;
            rows.push_back({e.uniqueId, day});
            if (!expand) break;
        }
    }
    return rows;
}

// The words come in mixed case so the tests show that search ignores case.
const char* const kWords[] = {"Meeting", "dentist", "BIRTHDAY", "team", "Lunch", "call", "review", "Gym"};

}  // namespace

// Six rounds of 120 random events, each queried 40 times, compared row by row with the brute-force
// search. The comparison is by index, so findEvents must list rows in table order and, within an
// event, in date order.
TEST_F(FindTest, EqualsABruteForceSearchOverRandomTables) {
    std::mt19937 rng(20240607);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    size_t total = 0;
    for (int round = 0; round < 6; ++round) {
        table = EventTable{};
        for (int i = 0; i < 120; ++i) {
            const Date start{pick(1, 12), pick(1, 28), pick(2022, 2024)};
            std::string name = std::string(kWords[pick(0, 7)]) + " " + kWords[pick(0, 7)];
            std::string comment = pick(0, 2) ? std::string(kWords[pick(0, 7)]) + "\r\nnotes" : "";
            add(name.c_str(), start, [&](Event& e) {
                e.type = pick(1, 4);
                e.holidayRule = -1;
                // Types other than Scheduled are forced to Yearly on the start month, with
                // position-based yearly rules only for Scheduled events.
                e.frequency = e.type == Scheduled ? pick(0, 4) : Yearly;
                e.dailyInterval = pick(1, 3);
                e.weeklyInterval = pick(1, 2);
                e.weeklyDays = pick(1, 127);
                e.monthlyByPosition = pick(0, 1);
                e.yearlyByPosition = e.type == Scheduled ? pick(0, 1) : 0;
                e.yearlyMonth = e.type == Scheduled ? pick(1, 12) : start.month;
                e.yearlyDate = start.day;
                if (pick(0, 3) == 0) { e.endMonth = 6; e.endDay = 30; e.endYear = 2024; }
                // A {0, 0, 0} ack date is out of range, which exercises the -1 branch of the brute
                // force.
                if (pick(0, 3) == 0) e.setAckThroughDate({0, 0, 0});
                else e.setAckThroughDate({pick(1, 12), pick(1, 28), pick(2023, 2024)});
                e.shown = pick(0, 1);
                if (pick(0, 4) == 0) setField(e.emailTo, "team@example.com");
                if (pick(0, 4) == 0) setField(e.taskProgram, "C:\\Tools\\Review.exe");
                if (pick(0, 9) == 0) e.outlookSyncFlags = 2;   // tombstone
            }, comment);
        }
        DisplayedFilter displayed = [](const StoredEvent& s) { return s.ev.shown != 0; };
        for (int q = 0; q < 40; ++q) {
            FindQuery query;
            const int w = pick(0, 9);
            // w from 0 to 7 gives a word, either as written or as three lower-case letters
            // starting at its second character, so "Meeting" gives "eet". 8 gives "*", and 9 gives
            // "EXAMPLE", which among these fields appears only in the emailTo address.
            query.text = w >= 8 ? "*" : (pick(0, 1) ? lowerCopy(kWords[w]).substr(1, 3) : kWords[w]);
            if (w == 9) query.text = "EXAMPLE";
            query.in = FindIn(pick(0, 3));
            // Range starts fall between December 2, 2023 and October 27, 2024, and each range
            // spans up to 90 more days.
            const int64_t a = dayNumber({1, 1, 2024}) + pick(-30, 300);
            query.from = dateFromDayNumber(a);
            query.through = dateFromDayNumber(a + pick(0, 90));
            query.scope = FindScope(pick(0, 3));
            query.ack = AckFilter(pick(0, 2));
            SCOPED_TRACE("round " + std::to_string(round) + " query " + std::to_string(q) + " '" +
                         query.text + "' in " + std::to_string(int(query.in)) + " scope " +
                         std::to_string(int(query.scope)) + " ack " + std::to_string(int(query.ack)));
            std::vector<FindRow> rows;
            ASSERT_TRUE(findEvents(table, query, displayed, rows));
            const std::vector<FindRow> want = bruteForce(table, query, displayed);
            ASSERT_EQ(rows.size(), want.size());
            total += rows.size();
            for (size_t i = 0; i < rows.size(); ++i) {
                EXPECT_EQ(rows[i].uniqueId, want[i].uniqueId) << i;
                EXPECT_EQ(rows[i].date, want[i].date) << i;
            }
        }
    }
    // The random queries are not all empty: they find a good number of rows.
    EXPECT_GT(total, 1000u);
}

TEST_F(FindTest, WorkedCasesOfTheDialog) {
    // Bit 1 is Monday, counting from the Wednesday bit 3 noted below, so this event falls on
    // Mondays from March 4, 2024.
    add("Team Meeting", {3, 4, 2024}, [](Event& e) { e.frequency = Weekly; e.weeklyDays = 1 << 1; });
    add("Dentist", {2, 10, 2024}, {}, "meet at the front desk");
    add("Standup", {1, 1, 2024}, [](Event& e) {
        e.frequency = Daily;
        e.setAckThroughDate({1, 10, 2024});
    });
    add("Gym", {1, 1, 2024}, [](Event& e) {
        e.frequency = Weekly;
        e.weeklyDays = 1 << 3;   // Wednesdays: Jan 3, 10, 17
        e.setAckThroughDate({1, 12, 2024});
    });
    const Date jan1{1, 1, 2024}, dec31{12, 31, 2024};
    auto names = [&](const std::vector<FindRow>& rows) {
        std::vector<std::string> out;
        for (const FindRow& r : rows)
            out.push_back(fieldText(table.events[size_t(findEventByUniqueId(table, r.uniqueId))].ev.name));
        return out;
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(names(find("meet", FindIn::NameOnly, jan1, dec31)), V{"Team Meeting"});
    EXPECT_EQ(names(find("MEET", FindIn::CommentOnly, jan1, dec31)), V{"Dentist"});
    // With name and comment both searched, rows follow table order: the name hit first, then the
    // comment hit.
    EXPECT_EQ(names(find("meet", FindIn::NameAndComment, jan1, dec31)), (V{"Team Meeting", "Dentist"}));
    EXPECT_EQ(find("*", FindIn::NameOnly, jan1, dec31).size(), 4u);
    // Team Meeting still recurs in 2025, and an event scope gives it one row.
    EXPECT_TRUE(find("meet", FindIn::NameOnly, {1, 1, 2025}, {12, 31, 2025}).size() == 1);
    EXPECT_TRUE(find("dentist", FindIn::NameOnly, {2, 11, 2024}, dec31).empty());

    // Only un-acknowledged: the first occurrence after the acknowledged date.
    auto gym = find("gym", FindIn::NameOnly, jan1, dec31, FindScope::AllEvents, AckFilter::UnacknowledgedOnly);
    ASSERT_EQ(gym.size(), 1u);
    // Gym is acknowledged through January 12, so its first Wednesday after that is January 17.
    EXPECT_EQ(gym[0].date, (Date{1, 17, 2024}));

    // Only acknowledged: a daily event acknowledged through January 10.
    auto all = find("standup", FindIn::NameOnly, jan1, dec31, FindScope::AllOccurrences,
                    AckFilter::AcknowledgedOnly);
    // Standup is daily and acknowledged through January 10, so the occurrence scope gives ten
    // rows, January 1 to 10, and the event scope only January 1.
    ASSERT_EQ(all.size(), 10u);
    EXPECT_EQ(all.front().date, jan1);
    EXPECT_EQ(all.back().date, (Date{1, 10, 2024}));
    auto once = find("standup", FindIn::NameOnly, jan1, dec31, FindScope::AllEvents, AckFilter::AcknowledgedOnly);
    ASSERT_EQ(once.size(), 1u);
    EXPECT_EQ(once[0].date, jan1);

    // Every occurrence of the year once in an "(all occurrences)" scope.
    EXPECT_EQ(find("team", FindIn::NameOnly, jan1, dec31, FindScope::AllOccurrences).size(), 44u);
}

// An empty text makes findEvents prompt and return false without touching the caller's rows, so
// the stale row with id 99 survives.
TEST_F(FindTest, AnEmptySearchTextAsksForOneAndKeepsTheRows) {
    add("x", {1, 5, 2024});
    std::vector<FindRow> rows = {{99, {1, 1, 2024}}};
    FindQuery q;
    q.from = {1, 1, 2024};
    q.through = {12, 31, 2024};
    EXPECT_FALSE(findEvents(table, q, {}, rows));
    EXPECT_TRUE(prompt.sawText("Please enter some search text"));
    EXPECT_EQ(rows.size(), 1u);
}

TEST_F(FindTest, TheAcknowledgmentSettingOutsideItsRangeMeansBoth) {
    EXPECT_EQ(ackFilterFromSetting(0), AckFilter::Both);
    EXPECT_EQ(ackFilterFromSetting(1), AckFilter::UnacknowledgedOnly);
    EXPECT_EQ(ackFilterFromSetting(2), AckFilter::AcknowledgedOnly);
    EXPECT_EQ(ackFilterFromSetting(3), AckFilter::Both);
    EXPECT_EQ(ackFilterFromSetting(-1), AckFilter::Both);
}

// The comments are apple "Zeta", Banana "zeta" and APPLE "alpha". Each case is also checked with
// its rows swapped, which must flip the sign. apple and APPLE tie on name and fall to date, and a
// full tie gives 0 with no id tie-break. The id 12345 names no event, so that pair is ordered by
// date alone.
TEST_F(FindTest, RowsSortByTheirColumnWithTheirTieBreaks) {
    const int32_t a = table.events[size_t(add("apple", {1, 1, 2024}, {}, "Zeta"))].ev.uniqueId;
    const int32_t b = table.events[size_t(add("Banana", {1, 1, 2024}, {}, "zeta"))].ev.uniqueId;
    const int32_t c = table.events[size_t(add("APPLE", {1, 1, 2024}, {}, "alpha"))].ev.uniqueId;
    const Date d1{3, 1, 2024}, d2{3, 2, 2024};
    struct Case {
        const char* what;
        FindRow x, y;
        int32_t column;
        bool ascending;
        int sign;
    };
    const Case cases[] = {
        {"name ignores case, then date", {a, d2}, {c, d1}, FindName, true, +1},
        {"name differs", {b, d1}, {a, d2}, FindName, true, +1},
        {"name descending", {b, d1}, {a, d2}, FindName, false, -1},
        {"same name same date", {a, d1}, {c, d1}, FindName, true, 0},
        {"date first", {b, d1}, {a, d2}, FindOccurrence, true, -1},
        {"same date: name", {b, d1}, {a, d1}, FindOccurrence, true, +1},
        {"same date descending", {b, d1}, {a, d1}, FindOccurrence, false, -1},
        {"comment", {c, d1}, {a, d1}, FindComment, true, -1},
        {"same comment ignoring case: name", {a, d1}, {b, d1}, FindComment, true, -1},
        {"gone event: by date", {12345, d2}, {a, d1}, FindName, true, +1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const FindSort sort{k.column, k.ascending};
        const int r = compareFindRows(table, k.x, k.y, sort);
        EXPECT_EQ((r > 0) - (r < 0), k.sign);
        const int back = compareFindRows(table, k.y, k.x, sort);
        EXPECT_EQ((back > 0) - (back < 0), -k.sign);
    }

    std::vector<FindRow> rows = {{b, d2}, {a, d2}, {c, d1}, {a, d1}};
    // The rows {c, d1} and {a, d1} compare equal, so they keep their input order ahead of {a, d2},
    // and Banana ends up last.
    sortFindRows(table, rows, {FindName, true});
    // apple/APPLE tie on name: by date, and equal dates keep their order.
    EXPECT_EQ(rows[0].date, d1);
    EXPECT_EQ(rows[3].uniqueId, b);
    for (size_t i = 1; i < rows.size(); ++i)
        EXPECT_LE(compareFindRows(table, rows[i - 1], rows[i], {FindName, true}), 0);

    // Clicking the sorted column flips its direction. In the case shown, a switch to another
    // column keeps the descending direction of the old sort.
    EXPECT_EQ(headerClicked({FindOccurrence, true}, FindOccurrence).ascending, false);
    const FindSort other = headerClicked({FindOccurrence, false}, FindComment);
    EXPECT_EQ(other.column, FindComment);
    EXPECT_FALSE(other.ascending);
}

// Rows store unique ids, not indices, so after a deletion, a new row and a re-sort,
// collectFoundEvents maps them to the current indices. It skips "first", whose event is gone,
// lists "third" once, and keeps the selection order.
TEST_F(FindTest, RowsStillNameTheirEventAfterTheTableChanged) {
    add("first", {1, 5, 2024});
    add("second", {1, 6, 2024});
    add("third", {1, 7, 2024});
    std::vector<FindRow> rows = find("*", FindIn::NameOnly, {1, 1, 2024}, {12, 31, 2024});
    ASSERT_EQ(rows.size(), 3u);
    deleteEvent(table, 0, false);
    add("fourth", {1, 4, 2024});
    sortEventTable(table);

    const std::vector<FindRow> selected = {rows[2], rows[0], rows[1], rows[2]};
    const std::vector<FoundEvent> found = collectFoundEvents(table, selected);
    ASSERT_EQ(found.size(), 2u);   // the deleted event is skipped, "third" once
    EXPECT_STREQ(table.events[size_t(found[0].index)].ev.name, "third");
    EXPECT_EQ(found[0].date, (Date{1, 7, 2024}));
    EXPECT_STREQ(table.events[size_t(found[1].index)].ev.name, "second");
}

// CR LF becomes a single space in both cells, and comment cells are cut to 255 characters. The
// copied text separates cells with tabs, ends each row with CR LF, and cuts a cell to 511
// characters.
TEST_F(FindTest, CellTexts) {
    Event e;
    newEvent(e, 1, 1, 2024, -1);
    setField(e.name, "Two\r\nlines");
    EXPECT_EQ(findNameCell(e), "Two lines");
    EXPECT_EQ(findCommentCell("a\r\nb"), "a b");
    EXPECT_EQ(findCommentCell(std::string(300, 'c')).size(), 255u);
    EXPECT_EQ(searchResultsText({{"A", "1/2/2024", "c"}, {std::string(600, 'x'), "", ""}}),
              "A\t1/2/2024\tc\r\n" + std::string(511, 'x') + "\t\t\r\n");
}

// 5000 rows drawn from only 300 events repeat ids and dates often. Matching std::stable_sort over
// compareFindRows shows that sortFindRows orders rows by that comparison and keeps tied rows in
// their input order, for every column in both directions.
TEST_F(FindTest, SortingManyRowsAgreesWithComparingThemOneByOne) {
    std::mt19937 rng(99);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int i = 0; i < 300; ++i) {
        std::string name = std::string(kWords[pick(0, 7)]) + (pick(0, 1) ? "" : " x");
        add(name.c_str(), {pick(1, 12), pick(1, 28), 2024}, {}, kWords[pick(0, 7)]);
    }
    std::vector<FindRow> rows;
    for (int i = 0; i < 5000; ++i)
        rows.push_back({table.events[size_t(pick(0, 299))].ev.uniqueId,
                        dateFromDayNumber(dayNumber({1, 1, 2024}) + pick(0, 400))});
    for (int32_t column : {FindName, FindOccurrence, FindComment}) {
        for (bool ascending : {true, false}) {
            SCOPED_TRACE(std::to_string(column) + (ascending ? " ascending" : " descending"));
            const FindSort sort{column, ascending};
            std::vector<FindRow> fast = rows;
            sortFindRows(table, fast, sort);
            std::vector<FindRow> slow = rows;
            std::stable_sort(slow.begin(), slow.end(), [&](const FindRow& a, const FindRow& b) {
                return compareFindRows(table, a, b, sort) < 0;
            });
            ASSERT_EQ(fast.size(), slow.size());
            for (size_t i = 0; i < fast.size(); ++i) {
                ASSERT_EQ(fast[i].uniqueId, slow[i].uniqueId) << i;
                ASSERT_EQ(fast[i].date, slow[i].date) << i;
            }
        }
    }
}
