// Answering the Google sync helper's requests: what each request code does to
// the table, the answer file, the delete log and the skip log, and that a
// request that fails, or whose change cannot be saved, leaves the table as it
// was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/google/sync_handler.h"
#include "app/google/sync_requests.h"
#include "common/env.h"
#include "support/test_env.h"

using namespace tavrin;
using namespace tavrin::google;

namespace {

// Builds a one-time all-day event with its alarm off, a fixed id and a modified stamp of June 1,
// 2024, 12:00. syncCounts runs last, after every field is set, as the tests below also do after
// they change exceptions.
StoredEvent oneTime(int32_t id, const char* name, Date d) {
    StoredEvent s;
    newEvent(s, d.month, d.day, d.year, -1);
    setField(s.ev.name, name);
    s.ev.alarmAtTime = 0;
    s.ev.uniqueId = id;
    // June 1 is earlier than the 6-15-2024-9-0-0 stamp asked for in
    // ListChangesSinceListsChangedEventsThenDeletions, so an event built here counts as changed
    // there only if the test moves its stamp.
    s.ev.modified = UtcStamp{6, 1, 2024, 12, 0, 0};
    s.syncCounts();
    return s;
}

// Answer and log files are read as bytes and compared as text, so a stray CR or a missing final
// newline makes the comparison fail.
std::string text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Each test gets a fresh fake environment (clock, file system, prompts), a temporary folder for
// the request, answer and log files, and a table of two events, ids 3 and 5, in that order.
class GoogleRequestTest : public ::testing::Test {
protected:
    test::TestEnv testEnv;
    test::TempDir dir;
    EventTable table;
    SyncRun run;
    // commits counts how often the handler asked to save. commitSucceeds lets a test make that
    // save fail, and the handler must then put the table back as it was.
    int commits = 0;
    bool commitSucceeds = true;
    CommitChanges commit = [this] {
        ++commits;
        return commitSucceeds;
    };

    void SetUp() override {
        // Delete-log lines and modified stamps take the UTC reading, which is why the expected
        // lines below contain 14-30 and not 10-30.
        testEnv.clock.set(6, 15, 2024, 10, 30);   // 14:30 UTC
        // The trailing slash lets the handler add file names straight to the folder, which must be
        // the same place that dir.file(kRequestFile) and dir.file(kAnswerFile) name.
        run.folder = dir.path() + "/";
        run.deleteLogPath = dir.file("dellog.txt");
        // With logDeletions on, each deletion is appended to dellog.txt.
        // DeletionsAreNotLoggedWhenSyncIsNotConfigured turns it off.
        run.logDeletions = true;
        table.events.push_back(oneTime(3, "Dentist", {7, 2, 2024}));
        table.events.push_back(oneTime(5, "Holiday trip", {8, 10, 2024}));
        // Matching the highest id means an add hands out 6, then 7.
        table.lastUniqueId = 5;
    }

    // Overwrites the request file, so each call replaces the data of the one before.
    void writeRequest(const std::string& data) {
        test::writeFileBytes(dir.file(kRequestFile), std::vector<uint8_t>(data.begin(), data.end()));
    }
    // The answer is read after the handler returns, so it holds the whole response, including any
    // ENDRESPONSE line.
    std::string handle(int32_t code, int32_t tag) {
        handleGoogleRequest(table, code, tag, run, commit);
        return text(test::readFileBytes(dir.file(kAnswerFile)));
    }
    // An empty string stands for "no log file", so a test that expects "" also checks that no log
    // was created.
    std::string deleteLog() {
        return env().fs->exists(run.deleteLogPath) ? text(test::readFileBytes(run.deleteLogPath)) : "";
    }
    // Ids in table order. Comparing them before and after a request shows that nothing was added,
    // removed or reordered.
    std::vector<int32_t> ids() const {
        std::vector<int32_t> out;
        for (const StoredEvent& s : table.events) out.push_back(s.ev.uniqueId);
        return out;
    }
};

// The exact block for the Dentist event: an all-day event runs from 00:00 to 00:00 on the next
// day, has empty time zones, and sends REMINDER:-1 because its alarm is off.
const char* const kDentistBlock =
    "STARTEVENT\nID:3\nDELETED:0\nTITLE:Dentist\nCONTENT:\nONETIME:1\nTIMED:0\n"
    "DTSTART:20240702T0000\nDTEND:20240703T0000\nSTARTTIMEZONE:\nENDTIMEZONE:\nREMINDER:-1\nENDEVENT\n";

}  // namespace

// A yearly event placed by position is left out of the answer and named in the skip log. The two
// other events are still written, in table order.
TEST_F(GoogleRequestTest, ListAllEventsWritesEveryEligibleEventAndLogsTheOthers) {
    StoredEvent yearly = oneTime(9, "Second Tuesday", {3, 12, 2024});
    yearly.ev.frequency = Yearly;
    yearly.ev.yearlyByPosition = 1;
    // Inserting at index 1 puts the skipped event between the two that are written, so the checks
    // show that a skip neither ends the listing nor reorders it.
    table.events.insert(table.events.begin() + 1, yearly);
    std::string answer = handle(ListAllEvents, 41);
    // rfind with position 0 tests for a prefix: code 0, tag 41.
    EXPECT_EQ(answer.rfind("STARTRESPONSE:0,41\n", 0), 0u);
    EXPECT_NE(answer.find(kDentistBlock), std::string::npos);
    EXPECT_NE(answer.find("ID:5\n"), std::string::npos);
    EXPECT_EQ(answer.find("ID:9\n"), std::string::npos);
    EXPECT_LT(answer.find("ID:3\n"), answer.find("ID:5\n"));
    // "ENDRESPONSE\n" is 12 characters, so the answer must end exactly with it.
    EXPECT_EQ(answer.substr(answer.size() - 12), "ENDRESPONSE\n");
    EXPECT_EQ(text(test::readFileBytes(dir.file(kSkipLogFile))),
              "Skipped event due to advanced sync option: \"Skip syncing events with a repeat frequency "
              "that cannot be edited with Google\":\n\tSecond Tuesday\n");
    // Listing only reads the table, so the handler never asks to save.
    EXPECT_EQ(commits, 0);
}

// Both deletions carry the same stamp, 6-15-2024-14-30-0, and the save is asked for once for the
// whole request.
TEST_F(GoogleRequestTest, DeleteAllEventsEmptiesTheTableAndLogsEveryIdWithOneStamp) {
    EXPECT_EQ(handle(DeleteAllEvents, 2), "STARTRESPONSE:1,2\nSUCCESS\nENDRESPONSE\n");
    EXPECT_TRUE(table.events.empty());
    EXPECT_EQ(commits, 1);
    // Deleted highest index first, all at 14:30:00 UTC.
    EXPECT_EQ(deleteLog(), "6-15-2024-14-30-0-5\n6-15-2024-14-30-0-3\n");
}

// The header line repeats code 2 and tag 8, "1" is the second line the header check requires, and
// "2" is the block count. Both blocks have ID:0, and the table gives them new ids.
TEST_F(GoogleRequestTest, AddEventsAnswersTheNewIdsInBlockOrder) {
    writeRequest(
        "STARTDATA:2,8\n1\n2\n"
        "STARTEVENT\nID:0\nTITLE:Zoo visit\nTIMED:1\nDTSTART:20240720T0930\nDTEND:20240720T1100\nREMINDER:30\nENDEVENT\n"
        "STARTEVENT\nID:0\nTITLE:Anniversary lunch\nTIMED:0\nDTSTART:20240721T0000\nDTEND:20240722T0000\nENDEVENT\n"
        "ENDDATA\n");
    // After SUCCESS, the new ids follow one per line, in the order the blocks came.
    EXPECT_EQ(handle(AddEvents, 8), "STARTRESPONSE:2,8\nSUCCESS\n6\n7\nENDRESPONSE\n");
    ASSERT_EQ(table.count(), 4);
    int32_t zoo = findEventByUniqueId(table, 6);
    ASSERT_GE(zoo, 0);
    const Event& e = table.events[size_t(zoo)].ev;
    EXPECT_STREQ(e.name, "Zoo visit");
    EXPECT_EQ(e.timed, 1);
    EXPECT_EQ(e.startHour, 9);
    EXPECT_EQ(e.startMinute, 30);
    // REMINDER:30 before a 09:30 start gives an alarm at 570 - 30 = 540 minutes, which is 09:00.
    EXPECT_EQ(e.alarmAtTime, 1);
    EXPECT_EQ(e.alarmHour, 9);
    EXPECT_EQ(e.alarmMinute, 0);
    // The modified stamp is the request's UTC time, 14:30, not the local 10:30.
    EXPECT_EQ(e.modified.hour, 14);
    EXPECT_EQ(e.modified.minute, 30);
    EXPECT_STREQ(table.events[size_t(findEventByUniqueId(table, 7))].ev.name, "Anniversary lunch");
    EXPECT_EQ(table.lastUniqueId, 7);
    EXPECT_EQ(commits, 1);
}

// Each case runs against the same two-event table. When a request fails its header check, or is an
// unknown code, the answer holds only its STARTRESPONSE line. When the failure comes after the
// header is accepted, as with the ids or blocks, ENDRESPONSE follows with no SUCCESS between.
TEST_F(GoogleRequestTest, RequestsThatFailChangeNothing) {
    struct Case {
        const char* what;
        int32_t code;
        int32_t tag;
        // A null pointer makes the loop leave the request file deleted.
        const char* data;   // nullptr: no request file
        const char* answer;
        const char* shown;  // a message that must have been shown, or ""
    };
    const Case cases[] = {
        {"missing data file", AddEvents, 1, nullptr, "STARTRESPONSE:2,1\n", ""},
        {"another tag", DeleteEventsById, 4, "STARTDATA:4,5\n1\n1\n3\nENDDATA\n", "STARTRESPONSE:4,4\n", ""},
        {"another code", DeleteEventsById, 4, "STARTDATA:5,4\n1\n1\n3\nENDDATA\n", "STARTRESPONSE:4,4\n", ""},
        {"second line not 1", DeleteEventsById, 4, "STARTDATA:4,4\n2\n1\n3\nENDDATA\n", "STARTRESPONSE:4,4\n", ""},
        {"count not a number", DeleteEventsById, 4, "STARTDATA:4,4\n1\nx\n3\nENDDATA\n", "STARTRESPONSE:4,4\n", ""},
        {"ids end early", DeleteEventsById, 4, "STARTDATA:4,4\n1\n2\n3\n", "STARTRESPONSE:4,4\nENDRESPONSE\n", ""},
        {"no ENDDATA after ids", DeleteEventsById, 4, "STARTDATA:4,4\n1\n1\n3\n5\n", "STARTRESPONSE:4,4\nENDRESPONSE\n", ""},
        {"unknown field in a block", AddEvents, 6,
         "STARTDATA:2,6\n1\n2\nSTARTEVENT\nTITLE:A\nENDEVENT\nSTARTEVENT\nCOLOR:red\nENDEVENT\nENDDATA\n",
         "STARTRESPONSE:2,6\nENDRESPONSE\n", "Error reading in Google event: 11"},
        {"exception with dashes", AddEvents, 6,
         "STARTDATA:2,6\n1\n1\nSTARTEVENT\nTITLE:A\nEXCEPTION:02-30-2024\nENDEVENT\nENDDATA\n",
         "STARTRESPONSE:2,6\nENDRESPONSE\n", "Error reading in Google event: 11"},
        {"February 30", AddEvents, 6,
         "STARTDATA:2,6\n1\n1\nSTARTEVENT\nTITLE:A\nEXCEPTION:02302024\nENDEVENT\nENDDATA\n",
         "STARTRESPONSE:2,6\nENDRESPONSE\n", "Error reading in Google event: 10"},
        {"blocks without ENDDATA", AddEvents, 6, "STARTDATA:2,6\n1\n1\nSTARTEVENT\nTITLE:A\nENDEVENT\n",
         "STARTRESPONSE:2,6\nENDRESPONSE\n", ""},
        {"update of an unknown id", UpdateEvents, 7,
         "STARTDATA:5,7\n1\n2\nSTARTEVENT\nID:3\nTITLE:New name\nENDEVENT\nSTARTEVENT\nID:99\nTITLE:B\nENDEVENT\nENDDATA\n",
         "STARTRESPONSE:5,7\nENDRESPONSE\n",
         "ERROR: gsync_update_existing_bditems asked to update an event ID (99) not in memory"},
        {"stamp with too few fields", ListChangesSince, 3, "STARTDATA:3,3\n1\n6-15-2024-14-30\n",
         "STARTRESPONSE:3,3\n", ""},
        {"unknown code", 9, 3, "STARTDATA:9,3\n1\n", "STARTRESPONSE:9,3\n", ""},
        {"negative code", -1, 3, nullptr, "STARTRESPONSE:-1,3\n", ""},
    };
    // Taken once, because every case must leave the table exactly as the fixture built it.
    const std::vector<int32_t> before = ids();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removing the file first keeps one case's data from reaching the next case that sends
        // none.
        env().fs->remove(dir.file(kRequestFile));
        if (c.data) writeRequest(c.data);
        // Cleared so that each case's prompt check sees only the messages that case produced.
        testEnv.prompt.shown.clear();
        EXPECT_EQ(handle(c.code, c.tag), c.answer);
        EXPECT_EQ(ids(), before);
        // The unknown-id update also carries a valid block for id 3. This check shows that the
        // valid block was not applied either.
        EXPECT_STREQ(table.events[0].ev.name, "Dentist");
        // Every failure is found before the save is asked for, so the counter stays at 0 through
        // all cases.
        EXPECT_EQ(commits, 0);
        // An empty shown string means the case must show no message at all.
        if (*c.shown) EXPECT_TRUE(testEnv.prompt.sawText(c.shown));
        else EXPECT_TRUE(testEnv.prompt.shown.empty());
    }
    // None of the failed deletions may reach the log.
    EXPECT_EQ(deleteLog(), "");
}

// Id 42 is unknown and only draws a warning, while id 5 is deleted and logged. ENDDATA with spaces
// around it is still accepted, and the answer is still SUCCESS.
TEST_F(GoogleRequestTest, DeleteEventsByIdWarnsAboutUnknownIdsAndDeletesTheRest) {
    writeRequest("STARTDATA:4,11\n1\n2\n42\n5\n  ENDDATA  \n");
    EXPECT_EQ(handle(DeleteEventsById, 11), "STARTRESPONSE:4,11\nSUCCESS\nENDRESPONSE\n");
    EXPECT_EQ(ids(), std::vector<int32_t>{3});
    EXPECT_TRUE(testEnv.prompt.sawText(
        "Warning - Ignoring request to delete Tavrin event with unique ID (42) not in database"));
    EXPECT_EQ(deleteLog(), "6-15-2024-14-30-0-5\n");
}

// The since stamp, 9:00 on June 15, equals the trip's new modified stamp, so an equal stamp counts
// as changed. In the delete log, 20 is earlier and is left out, 21 is equal and 22 is later so
// both are listed, and "broken" draws the bad-format message.
TEST_F(GoogleRequestTest, ListChangesSinceListsChangedEventsThenDeletions) {
    table.events[1].ev.modified = UtcStamp{6, 15, 2024, 9, 0, 0};
    test::writeFileBytes(run.deleteLogPath, {});
    std::string log = "6-14-2024-23-59-59-20\n6-15-2024-9-0-0-21\nbroken\n6-16-2024-0-0-0-22\n";
    test::writeFileBytes(run.deleteLogPath, std::vector<uint8_t>(log.begin(), log.end()));
    writeRequest("STARTDATA:3,12\n1\n6-15-2024-9-0-0\n");
    std::string answer = handle(ListChangesSince, 12);
    // The changed event's block comes straight after the header, before any deletion blocks.
    EXPECT_EQ(answer.rfind("STARTRESPONSE:3,12\nSTARTEVENT\nID:5\n", 0), 0u) << answer;
    EXPECT_EQ(answer.find("ID:3\n"), std::string::npos);
    const std::string tail =
        "ENDEVENT\nSTARTEVENT\nID:21\nDELETED:1\nENDEVENT\nSTARTEVENT\nID:22\nDELETED:1\nENDEVENT\nENDRESPONSE\n";
    EXPECT_EQ(answer.substr(answer.size() - tail.size()), tail);
    EXPECT_TRUE(testEnv.prompt.sawText("Bad format in delete log"));
}

// Dentist gets an alarm, a category and a deleted date first. The update block for id 3 has no
// REMINDER and no EXCEPTION lines. The block for id 5 sets ONLYDELEXCEPT:1, so only its EXCEPTION
// line is merged and its title is not used.
TEST_F(GoogleRequestTest, UpdateEventsMergesAndStampsEachEvent) {
    table.events[0].ev.alarmAtTime = 1;
    setField(table.events[0].ev.categories, "Health");
    table.events[0].exceptions.push_back({7, 9, 2024});
    table.events[0].syncCounts();
    writeRequest(
        "STARTDATA:5,13\n1\n2\n"
        "STARTEVENT\nID:3\nTITLE:Dentist (moved)\nTIMED:1\nDTSTART:20240703T1400\nDTEND:20240703T1500\nENDEVENT\n"
        "STARTEVENT\nID:5\nONLYDELEXCEPT:1\nTITLE:ignored\nEXCEPTION:08172024\nENDEVENT\n"
        "ENDDATA\n");
    EXPECT_EQ(handle(UpdateEvents, 13), "STARTRESPONSE:5,13\nSUCCESS\nENDRESPONSE\n");
    const StoredEvent& dentist = table.events[size_t(findEventByUniqueId(table, 3))];
    EXPECT_STREQ(dentist.ev.name, "Dentist (moved)");
    EXPECT_EQ(dentist.ev.day, 3);
    EXPECT_EQ(dentist.ev.timed, 1);
    EXPECT_EQ(dentist.ev.startHour, 14);
    EXPECT_EQ(dentist.ev.alarmAtTime, 0);            // no REMINDER: the alarm goes
    EXPECT_STREQ(dentist.ev.categories, "Health");   // kept
    EXPECT_TRUE(dentist.exceptions.empty());         // replaced by the block's (none)
    EXPECT_EQ(dentist.ev.modified.day, 15);
    EXPECT_EQ(dentist.ev.modified.hour, 14);
    const StoredEvent& trip = table.events[size_t(findEventByUniqueId(table, 5))];
    EXPECT_STREQ(trip.ev.name, "Holiday trip");
    ASSERT_EQ(trip.exceptions.size(), 1u);
    EXPECT_EQ(trip.exceptions[0].day, 17);
    // The stored count follows the one date merged from the block.
    EXPECT_EQ(trip.ev.exceptionCount, 1);
    EXPECT_EQ(commits, 1);
}

// The save is made to fail for each of the four codes that change the table. Each answer then
// lacks SUCCESS, and the table, including lastUniqueId, is as the fixture built it.
TEST_F(GoogleRequestTest, AChangeThatCannotBeSavedIsUndoneAndNotReportedAsSuccess) {
    commitSucceeds = false;
    struct Case { int32_t code; const char* data; const char* answer; };
    const Case cases[] = {
        {DeleteAllEvents, nullptr, "STARTRESPONSE:1,20\nENDRESPONSE\n"},
        {AddEvents, "STARTDATA:2,20\n1\n1\nSTARTEVENT\nTITLE:New\nENDEVENT\nENDDATA\n",
         "STARTRESPONSE:2,20\nENDRESPONSE\n"},
        {DeleteEventsById, "STARTDATA:4,20\n1\n1\n3\nENDDATA\n", "STARTRESPONSE:4,20\nENDRESPONSE\n"},
        {UpdateEvents, "STARTDATA:5,20\n1\n1\nSTARTEVENT\nID:3\nTITLE:Other\nENDEVENT\nENDDATA\n",
         "STARTRESPONSE:5,20\nENDRESPONSE\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        if (c.data) writeRequest(c.data);
        EXPECT_EQ(handle(c.code, 20), c.answer);
        EXPECT_EQ(ids(), (std::vector<int32_t>{3, 5}));
        EXPECT_STREQ(table.events[0].ev.name, "Dentist");
        // The failed add would have handed out 6, so the counter must be back at 5.
        EXPECT_EQ(table.lastUniqueId, 5);
    }
    // Each case asks for the save once, so 4 in all.
    EXPECT_EQ(commits, 4);
    // Deletions that could not be saved are not logged.
    EXPECT_EQ(deleteLog(), "");
}

// The fake file system fails its first call. The test expects no answer file, no deletion and no
// save, so the answer file must be opened before the table is touched.
TEST_F(GoogleRequestTest, NothingHappensWhenTheAnswerFileCannotBeCreated) {
    testEnv.fs.failAtCall = 1;
    handleGoogleRequest(table, DeleteAllEvents, 1, run, commit);
    EXPECT_EQ(table.count(), 2);
    EXPECT_EQ(commits, 0);
    EXPECT_FALSE(env().fs->exists(dir.file(kAnswerFile)));
}

// Deletion still succeeds, but the log file is never created.
TEST_F(GoogleRequestTest, DeletionsAreNotLoggedWhenSyncIsNotConfigured) {
    run.logDeletions = false;
    EXPECT_EQ(handle(DeleteAllEvents, 2), "STARTRESPONSE:1,2\nSUCCESS\nENDRESPONSE\n");
    EXPECT_EQ(deleteLog(), "");
}

#include "app/google/sync_prepare.h"

// A daily event ending June 1 but starting June 10 has no occurrences, so it is removed and its id
// goes to the delete hook. The timed event running from 15:00 back to 9:45 gets its end moved to
// its start. The event every other day stays as it is.
TEST(GoogleSyncPreparation, NeverOccurringRepeatsGoAndBackwardTimesAreMended) {
    test::TestEnv testEnv;
    std::vector<int32_t> logged;
    // Capturing ids here replaces the delete log file, so the test can see which removals were
    // reported.
    env().logGoogleDelete = [&](int32_t id) { logged.push_back(id); };
    EventTable table;
    StoredEvent daily = oneTime(1, "Ended before it began", {6, 10, 2024});
    daily.ev.frequency = Daily;
    daily.ev.dailyInterval = 1;
    daily.ev.endMonth = 6;
    daily.ev.endDay = 1;
    daily.ev.endYear = 2024;
    StoredEvent backwards = oneTime(2, "Backwards", {6, 10, 2024});
    backwards.ev.timed = 1;
    backwards.ev.startHour = 15;
    backwards.ev.startMinute = 0;
    backwards.ev.endHour = 9;
    backwards.ev.endMinute = 45;
    StoredEvent fine = oneTime(3, "Fine", {6, 11, 2024});
    fine.ev.frequency = Daily;
    fine.ev.dailyInterval = 2;
    table.events = {daily, backwards, fine};
    // The true result reports that the table was changed. The second call, with nothing left to
    // mend, returns false.
    EXPECT_TRUE(prepareTableForSync(table));
    ASSERT_EQ(table.count(), 2);
    EXPECT_EQ(logged, std::vector<int32_t>{1});
    // With id 1 removed, the events left keep their order, so the mended event is now first.
    EXPECT_EQ(table.events[0].ev.uniqueId, 2);
    EXPECT_EQ(table.events[0].ev.endHour, 15);
    EXPECT_EQ(table.events[0].ev.endMinute, 0);
    // A second pass finds nothing to do.
    EXPECT_FALSE(prepareTableForSync(table));
}

// A sync is due only when auto sync is on, sync is configured, nothing else holds the calendar, no
// modal work is running, and at least the interval has passed since the last sync at 10:00 on June
// 15. Across midnight, 0:00 on June 16 is 840 minutes later, well past 120. A stored 0 acts as 1,
// so 10:01 is due. A clock earlier than the last sync is never due.
TEST(GoogleAutoSync, DueOnlyWhenEverythingAllowsIt) {
    const DateTime last{{6, 15, 2024}, 10, 0, 0};
    struct Case { const char* what; bool on, configured, busy, idle; int32_t minutes; DateTime now; bool due; };
    const Case cases[] = {
        {"interval reached", true, true, false, true, 60, {{6, 15, 2024}, 11, 0, 0}, true},
        {"a second short", true, true, false, true, 60, {{6, 15, 2024}, 10, 59, 59}, false},
        {"across midnight", true, true, false, true, 120, {{6, 16, 2024}, 0, 0, 0}, true},
        {"automatic sync off", false, true, false, true, 60, {{6, 15, 2024}, 12, 0, 0}, false},
        {"not configured", true, false, false, true, 60, {{6, 15, 2024}, 12, 0, 0}, false},
        {"something owns the calendar", true, true, true, true, 60, {{6, 15, 2024}, 12, 0, 0}, false},
        {"a modal operation runs", true, true, false, false, 60, {{6, 15, 2024}, 12, 0, 0}, false},
        {"stored 0 counts as 1", true, true, false, true, 0, {{6, 15, 2024}, 10, 1, 0}, true},
        {"clock set back", true, true, false, true, 1, {{6, 14, 2024}, 10, 0, 0}, false},
    };
    for (const Case& c : cases) {
        AutoSyncState s;
        s.autoEnabled = c.on;
        s.configured = c.configured;
        s.busy = c.busy;
        s.idle = c.idle;
        s.minutes = c.minutes;
        s.last = last;
        s.now = c.now;
        EXPECT_EQ(autoSyncDue(s), c.due) << c.what;
    }
}

#include "app/google/sync_page.h"

// syncMinutes keeps the typed number between 1 and 9999. Empty text, letters, 0 and negative
// numbers give 1, so "10000" and "12000" become 9999, and the trailing space in "480 " is ignored.
TEST(GoogleSyncPage, MinutesAsTyped) {
    const std::pair<const char*, int32_t> cases[] = {
        {"0", 1}, {"-5", 1}, {"", 1}, {"abc", 1}, {"1", 1}, {"60", 60}, {"9999", 9999}, {"10000", 9999},
        {"12000", 9999}, {"480 ", 480},
    };
    for (const auto& [typed, minutes] : cases) EXPECT_EQ(syncMinutes(typed), minutes) << typed;
}

// The open calendar's path differs from the stored one only in letter case, and it still counts as
// the same calendar, since an untouched form is Unchanged. The user name is compared with case, so
// "Me@" against "me@" is a change of account.
TEST(GoogleSyncPage, ApplyRefusesStoresOrLeavesAlone) {
    SyncSettings stored;
    stored.enable = 1;
    stored.user = "me@example.org";
    stored.calendar = "C:\\Data\\mydata.bdy";
    const std::string open = "c:\\data\\MYDATA.bdy";
    struct Case {
        const char* what;
        void (*change)(SyncPageForm&);
        bool outlook;
        SyncPageResult result;
        bool accountChanged;
    };
    // The Overwrites type (type 1) refuses fewer than 480 minutes only when auto sync is on. "060"
    // reads as the same number as the stored minutes, so it counts as no change. With the fourth
    // argument true, even an untouched form is Stored.
    const Case cases[] = {
        {"nothing changed", [](SyncPageForm&) {}, false, SyncPageResult::Unchanged, false},
        {"nothing changed but Outlook sync is on", [](SyncPageForm&) {}, true, SyncPageResult::Stored, false},
        {"account differs in case only", [](SyncPageForm& f) { f.user = "Me@example.org"; }, false,
         SyncPageResult::Stored, true},
        {"overwrite Google every 479 minutes",
         [](SyncPageForm& f) { f.type = 1; f.autoSync = true; f.minutes = "479"; }, false,
         SyncPageResult::Refused, false},
        {"overwrite Google every 480 minutes",
         [](SyncPageForm& f) { f.type = 1; f.autoSync = true; f.minutes = "480"; }, false,
         SyncPageResult::Stored, false},
        {"overwrite Google, 60 minutes but no automatic sync",
         [](SyncPageForm& f) { f.type = 1; f.minutes = "60"; }, false, SyncPageResult::Stored, false},
        {"advanced option changed", [](SyncPageForm& f) { f.advopt = 3; }, false, SyncPageResult::Stored, false},
        {"minutes typed as 60 again", [](SyncPageForm& f) { f.minutes = "060"; }, false,
         SyncPageResult::Unchanged, false},
    };
    for (const Case& c : cases) {
        SyncPageForm f = syncPageForm(stored, true);
        c.change(f);
        SyncPageApply a = applySyncPage(f, stored, open, c.outlook);
        EXPECT_EQ(a.result, c.result) << c.what;
        EXPECT_EQ(a.accountChanged, c.accountChanged) << c.what;
        if (a.result == SyncPageResult::Refused) {
            EXPECT_EQ(a.refusal, "For the \"Tavrin Overwrites Google\" sync type the minimum automatic sync "
                                 "frequency is 480 minutes (8 hours).");
        }
        // Whenever values are stored, the calendar is set to the open calendar's path as passed
        // in.
        if (a.result == SyncPageResult::Stored) {
            EXPECT_EQ(a.values.calendar, open) << c.what;
        }
    }
    // A calendar opened since the page was applied leaves sync unbound.
    SyncPageForm f = syncPageForm(stored, true);
    // A different open calendar makes the untouched form count as a change.
    EXPECT_EQ(applySyncPage(f, stored, "C:\\Other\\other.bdy", false).result, SyncPageResult::Stored);
    f.minutes = "0";
    // Typed minutes pass through the same 1-to-9999 clamp, so "0" is stored as 1.
    EXPECT_EQ(applySyncPage(f, stored, open, false).values.minutes, 1);
}

// Read from these cases: bit 1 follows the skip flag, exactly one of 2 (fivePm) or 4 (otherwise)
// ends up set, and higher bits such as 8 and 16 pass through. For example, 6 with skip on and
// fivePm off loses 2, keeps 4 and gains 1, giving 5.
TEST(GoogleSyncPage, AdvancedOkSetsOneReferenceBitAndKeepsTheOthers) {
    struct Case { int32_t before; bool skip, fivePm; int32_t after; };
    const Case cases[] = {
        {5, true, false, 5}, {5, false, true, 2}, {5, true, true, 3}, {2, false, false, 4},
        {8 | 16 | 4, false, true, 8 | 16 | 2}, {6, true, false, 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(advancedOptionsAfterOk(c.before, c.skip, c.fivePm), c.after) << c.before;
}
