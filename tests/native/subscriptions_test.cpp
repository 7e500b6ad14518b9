// Subscriptions: the stored record, the fetch rules behind the network seam,
// the worker and the replacement of a calendar's events, the report, the
// daily automatic update and the rules of the subscription dialog.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "app/settings/app_settings.h"
#include "app/settings/pref_store.h"
#include "app/subscriptions/subscription.h"
#include "app/subscriptions/subscription_fetch.h"
#include "app/subscriptions/subscription_update.h"
#include "support/test_env.h"

namespace tavrin {
namespace {

using test::TestEnv;

// Writes v as four little-endian bytes at offset at. For example, 17 becomes 11 00 00 00, and -1
// (through uint32_t) becomes FF FF FF FF.
void putLE(std::vector<uint8_t>& b, size_t at, int32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(uint32_t(v) >> (8 * i));
}

// Each record takes 292 bytes: a 16-byte name at 0, the type at 16, a 256-byte address at 20, then
// month, day, year and event count as int32 at 276, 280, 284 and 288.
TEST(SubscriptionRecord, BlockLayoutIsReadAtItsByteOffsets) {
    // Two records written by hand at the offsets the settings block uses.
    std::vector<uint8_t> block(2 * 292, 0);
    std::memcpy(&block[0], "Holidays", 8);
    putLE(block, 16, 4);
    std::memcpy(&block[20], "webcal://example.test/h.ics", 27);
    putLE(block, 276, 12);
    putLE(block, 280, 31);
    putLE(block, 284, 2026);
    putLE(block, 288, 17);
    // The second record is deliberately malformed. Its name fills all 16 bytes and its address all
    // 256, so the decoder keeps only 15 and 255 characters. Its type is out of range and decodes
    // as Scheduled.
    std::memset(&block[292], 'x', 16);   // a name without its terminator
    putLE(block, 292 + 16, 99);          // a type outside 1..4
    std::memset(&block[292 + 20], 'u', 256);
    putLE(block, 292 + 288, -1);

    std::vector<Subscription> list = decodeSubscriptions(block.data(), block.size(), 2);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(subscriptionName(list[0]), "Holidays");
    EXPECT_EQ(list[0].yearlyType, Holiday);
    EXPECT_EQ(subscriptionUrl(list[0]), "webcal://example.test/h.ics");
    EXPECT_EQ(list[0].lastMonth, 12);
    EXPECT_EQ(list[0].lastDay, 31);
    EXPECT_EQ(list[0].lastYear, 2026);
    EXPECT_EQ(list[0].eventCount, 17);
    EXPECT_EQ(subscriptionName(list[1]), std::string(15, 'x'));
    EXPECT_EQ(list[1].yearlyType, Scheduled);
    EXPECT_EQ(subscriptionUrl(list[1]), std::string(255, 'u'));
    EXPECT_EQ(list[1].eventCount, -1);

    // Written back: the sound first record comes out byte for byte.
    std::vector<uint8_t> again = encodeSubscriptions(list);
    // Encoding keeps two whole records, 584 bytes. Only the first is compared, because the second
    // was normalized when it was read.
    ASSERT_EQ(again.size(), block.size());
    EXPECT_TRUE(std::equal(block.begin(), block.begin() + 292, again.begin()));
}

// 392 bytes hold one whole record plus a 100-byte tail.
TEST(SubscriptionRecord, CountAndSizeDisagreeing) {
    std::vector<uint8_t> block(292 + 100, 0);
    std::memcpy(&block[0], "A", 1);
    // The smaller of the count and the number of whole records wins. A count of zero or less gives
    // none, and 291 bytes is one short of a record.
    EXPECT_EQ(decodeSubscriptions(block.data(), block.size(), 5).size(), 1u);   // short tail left out
    EXPECT_EQ(decodeSubscriptions(block.data(), block.size(), 0).size(), 0u);
    EXPECT_EQ(decodeSubscriptions(block.data(), block.size(), -3).size(), 0u);
    EXPECT_EQ(decodeSubscriptions(block.data(), 291, 1).size(), 0u);
}

TEST(SubscriptionRecord, SettingsKeepCountAndBlockTogether) {
    AppSettings s;
    // storeSubscriptions sets the count and the data block together: 2 records × 292 = 584 bytes.
    // A type of 0 is read back as Scheduled.
    storeSubscriptions(s, {makeSubscription("One", "http://a/", Birthday),
                           makeSubscription("Two", "http://b/", 0)});
    EXPECT_EQ(s.subscriptions.count, 2);
    EXPECT_EQ(s.subscriptions.data.size(), 584u);
    auto list = subscriptionsFromSettings(s);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].yearlyType, Scheduled);
    // A fresh subscription has a last date of -1, and its count text says it was never downloaded.
    EXPECT_EQ(list[1].lastMonth, -1);
    EXPECT_EQ(eventCountText(list[1]), "<never downloaded>");
}

// What a start-up reads back from the store: the count, then that many records.
std::vector<Subscription> storedList(PrefStore& store) {
    // A missing count reads as 0, so a store that never saw subscriptions gives an empty list.
    int32_t count = store.ReadPrefInt("subscriptions", "nCount", 0);
    if (count < 1) return {};
    std::vector<uint8_t> block(size_t(count) * 292);
    // Any result other than 1 from the binary read is taken as no usable list.
    if (store.ReadPrefBinary("subscriptions", "v1Data", block.data(), nullptr, block.size(), 0) != 1) return {};
    return decodeSubscriptions(block.data(), block.size(), count);
}

// Walks a series of list edits. After each one, the keys are written and the list is read back
// from the store the way a start-up would.
TEST(SubscriptionRecord, ListChangesReachTheStoreAtOnceAndNothingElse) {
    auto memory = std::make_unique<MemoryPrefBackend>();
    MemoryPrefBackend* backend = memory.get();
    PrefStore store(std::move(memory), nullptr);
    AppSettings s;
    // These options and the list sort column change only in memory. The checks at the end show
    // that writeSubscriptionKeys leaves them out of the store.
    s.subscriptions.autoupdate = 0;   // changed in memory, kept for the full save
    s.subscriptions.maxkb = 77;
    s.list.sortcol = 5;

    struct Step {
        const char* what;
        std::vector<Subscription> list;
    };
    Subscription stamped = makeSubscription("Two", "http://b/", Holiday);
    stamped.lastMonth = 3;
    stamped.lastDay = 14;
    stamped.lastYear = 2031;
    stamped.eventCount = 9;
    // The last step empties the list. The read-back must then be empty too, which needs the stored
    // count to drop below 1.
    const Step steps[] = {
        {"add", {makeSubscription("One", "http://a/", Birthday)}},
        {"add another", {makeSubscription("One", "http://a/", Birthday), makeSubscription("Two", "http://b/", 4)}},
        {"update stamps", {makeSubscription("One", "http://a/", Birthday), stamped}},
        {"delete", {stamped}},
        {"delete the last", {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        storeSubscriptions(s, step.list);
        ASSERT_TRUE(writeSubscriptionKeys(store, s));
        std::vector<Subscription> back = storedList(store);
        ASSERT_EQ(back.size(), step.list.size());
        for (size_t i = 0; i < back.size(); ++i) {
            EXPECT_EQ(subscriptionName(back[i]), subscriptionName(step.list[i]));
            EXPECT_EQ(subscriptionUrl(back[i]), subscriptionUrl(step.list[i]));
            EXPECT_EQ(back[i].yearlyType, step.list[i].yearlyType);
            EXPECT_EQ(back[i].lastDay, step.list[i].lastDay);
            EXPECT_EQ(back[i].eventCount, step.list[i].eventCount);
        }
    }
    // The automatic update's date goes with them.
    s.subscriptions.lastmonth = 7;
    s.subscriptions.lastday = 8;
    s.subscriptions.lastyear = 2032;
    // The automatic update's last date is written by the same call as the list.
    ASSERT_TRUE(writeSubscriptionKeys(store, s));
    EXPECT_EQ(store.ReadPrefInt("subscriptions", "lastday", 0), 8);
    EXPECT_EQ(store.ReadPrefInt("subscriptions", "lastyear", 0), 2032);
    // Only the subscriptions' section was touched, and none of its options.
    EXPECT_EQ(backend->sections(), std::vector<std::string>{"subscriptions"});
    EXPECT_EQ(store.ReadPrefInt("subscriptions", "autoupdate", -1), -1);
    EXPECT_EQ(store.ReadPrefInt("subscriptions", "maxkb", -1), -1);

    // A store that refuses the write says so.
    backend->failWrites = true;
    storeSubscriptions(s, {makeSubscription("Three", "http://c/", Scheduled)});
    EXPECT_FALSE(writeSubscriptionKeys(store, s));
}

TEST(SubscriptionRecord, PageListsNamesAlphabeticallyIgnoringCase) {
    std::vector<Subscription> list = {makeSubscription("zoo", "", 3), makeSubscription("Alpha", "", 3),
                                      makeSubscription("beta", "", 3)};
    // The result holds indexes into the list, sorted by name without regard to letter case: Alpha
    // (1), beta (2), zoo (0).
    EXPECT_EQ(alphabeticalOrder(list), (std::vector<int32_t>{1, 2, 0}));
}

TEST(SubscriptionFetch, AddressRules) {
    struct Case { const char* entered; const char* fetched; bool fetchable; };
    const Case cases[] = {
        {"webcal://cal.test/a.ics", "http://cal.test/a.ics", true},
        {"WEBCAL://cal.test/A.ics", "http://cal.test/A.ics", true},
        {"https://cal.test/a.ics", "https://cal.test/a.ics", true},
        {"http://cal.test:8080/x?y=webcal", "http://cal.test:8080/x?y=webcal", true},
        {"file:///C:/Windows/win.ini", "file:///C:/Windows/win.ini", false},
        {"ftp://cal.test/a.ics", "ftp://cal.test/a.ics", false},
        {"http://", "http://", false},
        {"http:///path", "http:///path", false},
        {"http://host/a b", "http://host/a b", false},
        {"cal.test/a.ics", "cal.test/a.ics", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entered);
        EXPECT_EQ(subscriptionFetchAddress(c.entered), c.fetched);
        EXPECT_EQ(fetchableAddress(subscriptionFetchAddress(c.entered)), c.fetchable);
    }
}

TEST(SubscriptionFetch, RedirectTargets) {
    struct Case { const char* base; const char* location; const char* target; };
    // Absolute targets are kept. A scheme-relative target takes the base's scheme. A root-relative
    // target keeps host and port but drops the query. A relative target replaces the last path
    // segment, and a slash inside the query is not treated as part of the path.
    const Case cases[] = {
        {"http://a.test/x/y.ics", "https://b.test/z.ics", "https://b.test/z.ics"},
        {"https://a.test/x/y.ics", "//b.test/z.ics", "https://b.test/z.ics"},
        {"http://a.test:81/x/y.ics?q=1", "/top.ics", "http://a.test:81/top.ics"},
        {"http://a.test/x/y.ics?q=/1", "next.ics", "http://a.test/x/next.ics"},
        {"http://a.test", "next.ics", "http://a.test/next.ics"},
    };
    for (const Case& c : cases) EXPECT_EQ(resolveRedirect(c.base, c.location), c.target) << c.location;
}

TEST(SubscriptionFetch, LimitsFromSettings) {
    // maxBytes is the KB setting × 1024: 10240 gives 10,485,760 and 1 gives 1024.
    DownloadLimits d = downloadLimits(10240, 60);
    EXPECT_EQ(d.maxBytes, 10u * 1024 * 1024);
    EXPECT_EQ(d.timeoutSeconds, 60);
    DownloadLimits small = downloadLimits(1, 2);
    EXPECT_EQ(small.maxBytes, 1024u);
    EXPECT_EQ(small.timeoutSeconds, 2);
    // Values of zero or below fall back to the defaults, which match the 10240 KB and 60 second
    // case.
    DownloadLimits bad = downloadLimits(0, -5);
    EXPECT_EQ(bad.maxBytes, d.maxBytes);
    EXPECT_EQ(bad.timeoutSeconds, d.timeoutSeconds);
    EXPECT_GT(bad.maxRedirects, 0);
}

// A network that answers from a script of addresses.
class ScriptedFetcher : public HttpFetcher {
public:
    std::map<std::string, HttpAnswer> answers;
    std::vector<std::string> asked;
    // When set, each request raises this flag, as if the user cancelled while a download was
    // running.
    std::atomic<bool>* cancelOnAsk = nullptr;
    HttpAnswer get(const std::string& url, const DownloadLimits&, const std::atomic<bool>&,
                   const std::function<void(uint64_t)>& progress) override {
        asked.push_back(url);
        if (cancelOnAsk) *cancelOnAsk = true;
        auto it = answers.find(url);
        // Any address that was not scripted answers as an unreachable host, with error code 12007
        // and its message text.
        if (it == answers.end()) {
            HttpAnswer a;
            a.failure = HttpAnswer::Failure::Network;
            a.errorCode = 12007;
            a.errorText = "The server name or address could not be resolved";
            return a;
        }
        // Progress is reported once, with the full body size, and only for a 200 answer.
        if (it->second.status == 200) progress(it->second.body.size());
        return it->second;
    }
};

// This answer has a status and an optional Location value but no body.
HttpAnswer status(int32_t code, const std::string& location = "") {
    HttpAnswer a;
    a.status = code;
    a.location = location;
    return a;
}

HttpAnswer body(const std::string& text) {
    HttpAnswer a = status(200);
    a.body.assign(text.begin(), text.end());
    return a;
}

// This answer has no status or body, only the kind of failure.
HttpAnswer failure(HttpAnswer::Failure f) {
    HttpAnswer a;
    a.failure = f;
    return a;
}

TEST(SubscriptionFetch, OnlyStatus200WithinBoundedRedirectsSucceeds) {
    struct Case {
        const char* name;
        std::map<std::string, HttpAnswer> answers;
        bool ok;
        const char* messagePart;
        size_t requests;
    };
    // Only a final 200 succeeds, and 204 counts as a failure. A redirect is followed only when it
    // carries a target that is http or https. A file: target is refused without another request.
    // The loop case ends after six requests.
    const Case cases[] = {
        {"plain", {{"http://h/c.ics", body("X")}}, true, "", 1},
        {"not found", {{"http://h/c.ics", status(404)}}, false, "404", 1},
        {"server error", {{"http://h/c.ics", status(500)}}, false, "500", 1},
        {"no content", {{"http://h/c.ics", status(204)}}, false, "204", 1},
        {"redirect without target", {{"http://h/c.ics", status(302)}}, false, "302", 1},
        {"two redirects", {{"http://h/c.ics", status(301, "/d.ics")}, {"http://h/d.ics", status(307, "https://s/e.ics")},
                           {"https://s/e.ics", body("X")}}, true, "", 3},
        {"redirect loop", {{"http://h/c.ics", status(302, "/d.ics")}, {"http://h/d.ics", status(302, "/c.ics")}},
         false, "Too many redirections", 6},
        {"redirect to a local file", {{"http://h/c.ics", status(302, "file:///C:/secret.txt")}}, false,
         "not an http or https address", 1},
        {"network", {}, false, "WinInet error code: 12007\nMessage: The server name", 1},
        {"too large", {{"http://h/c.ics", failure(HttpAnswer::Failure::TooLarge)}}, false, "larger than the limit of 10240 KB", 1},
        {"slow", {{"http://h/c.ics", failure(HttpAnswer::Failure::TimedOut)}}, false, "longer than 60 seconds", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedFetcher f;
        f.answers = c.answers;
        std::atomic<bool> cancel{false};
        FetchOutcome out = fetchSubscription(f, "webcal://h/c.ics", DownloadLimits{}, cancel, [](uint64_t) {});
        EXPECT_EQ(out.ok, c.ok);
        EXPECT_NE(out.message.find(c.messagePart), std::string::npos) << out.message;
        EXPECT_EQ(f.asked.size(), c.requests);
        if (c.ok) EXPECT_EQ(out.body, std::vector<uint8_t>{'X'});
    }
}

TEST(SubscriptionFetch, MessagesAndProgressTexts) {
    // Codes such as 12007 and 12029 are labelled WinInet. 5 and 12193 fall outside that label and
    // read as System errors.
    EXPECT_EQ(networkErrorMessage(12029, "Cannot connect"), "WinInet error code: 12029\nMessage: Cannot connect\n");
    EXPECT_EQ(networkErrorMessage(5, "Access is denied."), "System error code: 5\nMessage: Access is denied.\n");
    EXPECT_EQ(networkErrorMessage(12193, "x").rfind("System", 0), 0u);
    EXPECT_EQ(downloadingText(0), "Downloading: 0 Bytes");
    EXPECT_EQ(downloadingText(999), "Downloading: 999 Bytes");
    // Thousands separators begin at 1,000, so 999 has none and 1023 is written 1,023.
    EXPECT_EQ(downloadingText(1023), "Downloading: 1,023 Bytes");
    EXPECT_EQ(downloadingText(12345678), "Downloading: 12,345,678 Bytes");
}

// Builds a minimal iCalendar text with CRLF line ends. Each summary becomes an all-day event on
// January n, 2027, with UID "n@t", and the day is padded to two digits, so day 3 gives 20270103.
// An empty list gives a calendar with no events.
std::string feed(std::initializer_list<const char*> summaries) {
    std::string t = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n";
    int day = 1;
    for (const char* s : summaries) {
        t += "BEGIN:VEVENT\r\nUID:" + std::to_string(day) + "@t\r\nDTSTART;VALUE=DATE:202701" +
             (day < 10 ? "0" : "") + std::to_string(day) + "\r\nSUMMARY:" + s + "\r\nEND:VEVENT\r\n";
        ++day;
    }
    return t + "END:VCALENDAR\r\n";
}

StoredEvent eventIn(const char* name, const char* categories) {
    StoredEvent e;
    newEvent(e, 1, 5, 2027, -1);
    setField(e.ev.name, name);
    setField(e.ev.categories, categories);
    e.syncCounts();
    return e;
}

std::vector<std::string> namesIn(const EventTable& t, const std::string& category) {
    std::vector<std::string> names;
    // The names are sorted so that comparisons do not depend on the order of events in the table.
    for (int32_t i : subscriptionEventIndexes(t, category)) names.push_back(fieldText(t.events[size_t(i)].ev.name));
    std::sort(names.begin(), names.end());
    return names;
}

struct UpdateFixture : ::testing::Test {
    TestEnv env;
    test::TempDir dir;
    EventTable table;
    std::vector<Subscription> list;
    ScriptedFetcher net;
    UpdateProgress progress;

    void SetUp() override {
        // "Personal, team" is a category list that includes the subscription's name in another
        // letter case. "Team Calendar" and "Teams" only contain that name.
        for (const StoredEvent& e : {eventIn("old team 1", "Team"), eventIn("old team 2", "Personal, team"),
                                     eventIn("mine", "Team Calendar"), eventIn("other", "Teams"),
                                     eventIn("old sport", "Sport")})
            addEvent(table, e.ev, e.comment, e.exceptions);
        list = {makeSubscription("Team", "webcal://h/team.ics", Scheduled),
                makeSubscription("Sport", "http://h/sport.ics", Holiday)};
        // These counts match the old events each subscription owns: two for Team, one for Sport.
        list[0].eventCount = 2;
        list[1].eventCount = 1;
    }

    ApplyResult update() {
        // All downloads are made first, and their copies are written under dir. Then all of them
        // are applied on March 14, 2027, which becomes the stamp date.
        auto fetched = downloadSubscriptions(list, net, DownloadLimits{}, dir.path(), env.fs, progress);
        return applySubscriptionDownloads(table, list, fetched, Date{3, 14, 2027});
    }
};

TEST_F(UpdateFixture, ArrivedCalendarsReplaceOnlyTheirOwnCategory) {
    net.answers["http://h/team.ics"] = body(feed({"match", "training"}));
    net.answers["http://h/sport.ics"] = body(feed({"final"}));
    ApplyResult r = update();
    // Both old Team events, including the one listed under "Personal, team", are replaced by the
    // two new ones. Sport's one event is replaced too.
    EXPECT_TRUE(r.tableChanged);
    EXPECT_EQ(r.counters.updated, 2);
    EXPECT_EQ(r.counters.failed, 0);
    EXPECT_EQ(r.counters.totalEvents, 3);
    EXPECT_EQ(namesIn(table, "Team"), (std::vector<std::string>{"match", "training"}));
    EXPECT_EQ(namesIn(table, "Sport"), (std::vector<std::string>{"final"}));
    // Names that only contain the subscription's name are someone else's.
    EXPECT_EQ(namesIn(table, "Team Calendar"), (std::vector<std::string>{"mine"}));
    EXPECT_EQ(namesIn(table, "Teams"), (std::vector<std::string>{"other"}));
    // The total is 2 Team + 1 Sport + "mine" + "other", so nothing outside the two categories was
    // touched.
    EXPECT_EQ(table.count(), 5);
    // A success stamps the new event count and the apply date on the subscription.
    EXPECT_EQ(list[0].eventCount, 2);
    EXPECT_EQ(list[0].lastMonth, 3);
    EXPECT_EQ(list[0].lastDay, 14);
    EXPECT_EQ(list[0].lastYear, 2027);
    // Every copy lands under a generated name, byte for byte.
    EXPECT_EQ(test::readFileBytes(downloadCopyPath(dir.path(), 0)),
              std::vector<uint8_t>(net.answers["http://h/team.ics"].body));
    // Index 1 maps to subscription2.ics in the download directory.
    EXPECT_EQ(downloadCopyPath(dir.path(), 1), dir.path() + "/subscription2.ics");
}

TEST_F(UpdateFixture, EveryFailureKeepsTheOldEvents) {
    struct Case { const char* name; HttpAnswer answer; const char* messagePart; };
    const Case cases[] = {
        {"404", status(404), "404"},
        {"500", status(500), "500"},
        {"slow", failure(HttpAnswer::Failure::TimedOut), "took longer"},
        {"too large", failure(HttpAnswer::Failure::TooLarge), "larger than"},
        {"not a calendar", body("<html>Sign in</html>"), "not a complete iCalendar file"},
        {"cut off", body(feed({"a", "b"}).substr(0, 120)), "not a complete iCalendar file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // TEST_F runs SetUp only once, so each case calls it again to restore the list and its
        // stamps. The table is then rebuilt with one old event per category.
        SetUp();
        table = EventTable{};
        for (const StoredEvent& e : {eventIn("old team 1", "Team"), eventIn("old sport", "Sport")})
            addEvent(table, e.ev, e.comment, e.exceptions);
        net.answers.clear();
        net.answers["http://h/team.ics"] = c.answer;
        net.answers["http://h/sport.ics"] = body(feed({"final"}));
        ApplyResult r = update();
        EXPECT_EQ(r.counters.failed, 1);
        EXPECT_EQ(r.counters.updated, 1);
        ASSERT_EQ(r.messages.size(), 1u);
        EXPECT_NE(r.messages[0].find(c.messagePart), std::string::npos) << r.messages[0];
        EXPECT_EQ(namesIn(table, "Team"), (std::vector<std::string>{"old team 1"}));
        // A failed calendar keeps its old count, and its last date stays -1, so it is not stamped.
        EXPECT_EQ(list[0].eventCount, 2);
        EXPECT_EQ(list[0].lastMonth, -1);
        EXPECT_EQ(namesIn(table, "Sport"), (std::vector<std::string>{"final"}));
        // Sport still succeeds, so the report joins one updated and one failed line.
        EXPECT_EQ(subscriptionReport(r.counters),
                  "Updated 1 subscribed calendar, with a total of 1 events.\n\n"
                  "Failed to update 1 subscribed calendar.");
    }
}

TEST_F(UpdateFixture, AnEmptyCalendarEmptiesItsCategory) {
    // An empty but complete calendar counts as an update. It removes the category's old events and
    // sets the count to 0.
    net.answers["http://h/team.ics"] = body(feed({}));
    net.answers["http://h/sport.ics"] = body(feed({"final"}));
    ApplyResult r = update();
    EXPECT_EQ(r.counters.updated, 2);
    EXPECT_TRUE(namesIn(table, "Team").empty());
    EXPECT_EQ(list[0].eventCount, 0);
}

TEST_F(UpdateFixture, ImportedEventsNeverRunProgramsOrSendMail) {
    // Alarms that would run a program or send mail are present in the feed, but the imported event
    // has both switched off.
    net.answers["http://h/team.ics"] = body(
        "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:1\r\nDTSTART:20270110T100000\r\nSUMMARY:x\r\n"
        "BEGIN:VALARM\r\nACTION:PROCEDURE\r\nATTACH:C:\\Windows\\System32\\calc.exe\r\nTRIGGER:-PT5M\r\nEND:VALARM\r\n"
        "BEGIN:VALARM\r\nACTION:EMAIL\r\nATTENDEE:mailto:a@b.test\r\nSUMMARY:s\r\nDESCRIPTION:d\r\nTRIGGER:-PT5M\r\nEND:VALARM\r\n"
        "END:VEVENT\r\nEND:VCALENDAR\r\n");
    net.answers["http://h/sport.ics"] = status(404);
    update();
    auto idx = subscriptionEventIndexes(table, "Team");
    ASSERT_EQ(idx.size(), 1u);
    const Event& e = table.events[size_t(idx[0])].ev;
    EXPECT_EQ(e.taskEnabled, 0);
    EXPECT_EQ(e.emailEnabled, 0);
}

TEST_F(UpdateFixture, CancelFinishesTheCurrentCalendarAndSkipsTheRest) {
    list.push_back(makeSubscription("Third", "http://h/third.ics", Scheduled));
    net.answers["http://h/team.ics"] = body(feed({"match"}));
    net.answers["http://h/sport.ics"] = body(feed({"final"}));
    net.answers["http://h/third.ics"] = body(feed({"x"}));
    // The flag is raised during the first request. That download still finishes and is applied, no
    // later address is requested, and the skipped calendars keep their old events without counting
    // as failed.
    net.cancelOnAsk = &progress.cancel;   // the user cancels during the first download
    ApplyResult r = update();
    EXPECT_EQ(net.asked, (std::vector<std::string>{"http://h/team.ics"}));
    EXPECT_EQ(r.counters.updated, 1);
    EXPECT_EQ(r.counters.failed, 0);
    EXPECT_EQ(namesIn(table, "Team"), (std::vector<std::string>{"match"}));
    EXPECT_EQ(namesIn(table, "Sport"), (std::vector<std::string>{"old sport"}));
}

TEST_F(UpdateFixture, ACancelledDownloadKeepsItsEventsAndCountsForNothing) {
    list.push_back(makeSubscription("Third", "http://h/third.ics", Scheduled));
    net.answers["http://h/team.ics"] = body(feed({"match"}));
    // A download that ends as Cancelled is neither updated nor failed and gives no message. Its
    // category and count stay as they were, so the updated count of 2 covers Team and Third.
    net.answers["http://h/sport.ics"] = failure(HttpAnswer::Failure::Cancelled);
    net.answers["http://h/third.ics"] = body(feed({"x"}));
    auto fetched = downloadSubscriptions(list, net, DownloadLimits{}, dir.path(), env.fs, progress);
    ApplyResult r = applySubscriptionDownloads(table, list, fetched, Date{3, 14, 2027});
    EXPECT_EQ(r.counters.updated, 2);
    EXPECT_EQ(r.counters.failed, 0);
    EXPECT_TRUE(r.messages.empty());
    EXPECT_EQ(namesIn(table, "Sport"), (std::vector<std::string>{"old sport"}));
    EXPECT_EQ(list[1].eventCount, 1);
}

TEST_F(UpdateFixture, ACopyThatCannotBeWrittenFailsWithoutDeleting) {
    net.answers["http://h/team.ics"] = body(feed({"match"}));
    net.answers["http://h/sport.ics"] = body(feed({"final"}));
    // The first file-system call fails, and that call is writing the first download's copy.
    env.fs.failAtCall = 1;
    ApplyResult r = update();
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_EQ(r.messages[0], "Unable to open temporary subscription file for writing:\n\n" +
                                 downloadCopyPath(dir.path(), 0));
    // The copy could not be written, so the Team events are not removed.
    EXPECT_EQ(namesIn(table, "Team"), (std::vector<std::string>{"old team 1", "old team 2"}));
}

TEST_F(UpdateFixture, ResultsOfARenamedOrRemovedSubscriptionAreDropped) {
    net.answers["http://h/team.ics"] = body(feed({"match"}));
    net.answers["http://h/sport.ics"] = body(feed({"final"}));
    auto fetched = downloadSubscriptions(list, net, DownloadLimits{}, dir.path(), env.fs, progress);
    // The list changes between download and apply. Results for an entry that is no longer there
    // are discarded, so Team keeps its two old events and only Sport counts.
    list.erase(list.begin());
    ApplyResult r = applySubscriptionDownloads(table, list, fetched, Date{3, 14, 2027});
    EXPECT_EQ(r.counters.updated, 1);
    EXPECT_EQ(namesIn(table, "Team").size(), 2u);
}

TEST(SubscriptionReport, Texts) {
    struct Case { UpdateCounters c; const char* text; };
    // The counters are ordered failed, updated, total events. The update line appears only when
    // updated is above 0, and the failure line when failed is above 0 or nothing was updated.
    // "calendar" is plural only above 1, "events" is never made singular, and two lines are joined
    // by a blank line.
    const Case cases[] = {
        {{1, 0, 0}, "Failed to update 1 subscribed calendar."},
        {{3, 0, 0}, "Failed to update 3 subscribed calendars."},
        {{0, 0, 0}, "Failed to update 0 subscribed calendar."},
        {{0, 1, 7}, "Updated 1 subscribed calendar, with a total of 7 events."},
        {{0, 2, 1}, "Updated 2 subscribed calendars, with a total of 1 events."},
        {{2, 2, 9}, "Updated 2 subscribed calendars, with a total of 9 events.\n\nFailed to update 2 subscribed calendars."},
    };
    for (const Case& c : cases) EXPECT_EQ(subscriptionReport(c.c), c.text);
}

TEST(SubscriptionAutoUpdate, DueOnceADayAtTheChosenMinute) {
    AutoUpdateState base;
    base.hour = 7;
    base.minute = 30;
    base.lastMonth = 3;
    base.lastDay = 13;
    base.lastYear = 2027;
    base.haveSubscriptions = true;
    auto at = [](int m, int d, int y, int h, int min) { return DateTime{Date{m, d, y}, h, min, 0}; };
    struct Case { const char* name; AutoUpdateState s; DateTime now; bool due; };
    AutoUpdateState off = base; off.enabled = 0;
    AutoUpdateState none = base; none.haveSubscriptions = false;
    AutoUpdateState dialog = base; dialog.eventDialogOpen = true;
    AutoUpdateState sync = base; sync.syncRunning = true;
    AutoUpdateState running = base; running.updateRunning = true;
    AutoUpdateState never = base; never.lastMonth = never.lastDay = never.lastYear = 0;
    // Due only at exactly the chosen hour and minute, and only on a date other than the last run.
    // Any different date counts, such as the same month and day a year later. A last date of zeros
    // counts as never run. Being switched off, having no subscriptions, an open event dialog, a
    // running sync or a running update each block it.
    const Case cases[] = {
        {"next day at the minute", base, at(3, 14, 2027, 7, 30), true},
        {"same day again", base, at(3, 13, 2027, 7, 30), false},
        {"a minute late", base, at(3, 14, 2027, 7, 31), false},
        {"other hour", base, at(3, 14, 2027, 19, 30), false},
        {"a year later, same day", base, at(3, 13, 2028, 7, 30), true},
        {"never ran", never, at(3, 13, 2027, 7, 30), true},
        {"switched off", off, at(3, 14, 2027, 7, 30), false},
        {"no subscriptions", none, at(3, 14, 2027, 7, 30), false},
        {"event dialog open", dialog, at(3, 14, 2027, 7, 30), false},
        {"sync running", sync, at(3, 14, 2027, 7, 30), false},
        {"update running", running, at(3, 14, 2027, 7, 30), false},
    };
    for (const Case& c : cases) EXPECT_EQ(autoUpdateDue(c.s, c.now), c.due) << c.name;
}

TEST(SubscriptionDialog, Refusals) {
    EventTable table;
    defaultCategories(table);   // Business, Personal
    Category own{};
    setField(own.name, "Team");
    // The existing subscription owns a category of its own name, as a subscription made through
    // the form would.
    table.categories.push_back(own);
    std::vector<Subscription> list = {makeSubscription("Team", "http://h/team.ics", Scheduled)};
    struct Case { const char* what; int32_t editing; SubscriptionForm form; const char* refusal; };
    // Names are compared with existing categories without regard to letter case. The entry being
    // edited (index 0) may keep its own name in another case, but may not take another category's
    // name.
    const Case cases[] = {
        {"comma", -1, {"A,B", "http://x", 3}, "Category names can not have a comma in them."},
        {"existing category", -1, {"personal", "http://x", 3}, "This category name already exists.\nPlease enter a unique name."},
        {"new named like a subscription", -1, {"TEAM", "http://x", 3}, "This category name already exists.\nPlease enter a unique name."},
        {"own category, other case", 0, {"TEAM", "http://x", 3}, ""},
        {"renamed onto another category", 0, {"Business", "http://x", 3}, "This category name already exists.\nPlease enter a unique name."},
        {"empty address", -1, {"New", "", 3}, "Calendar URL cannot be empty"},
        {"fine", -1, {"New", "webcal://x", 3}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(subscriptionFormRefusal(table, list, c.editing, c.form), c.refusal) << c.what;
    // The letter-case difference in scheme and host still counts as the same address. Passing the
    // entry's own index leaves it out of the check.
    EXPECT_TRUE(sameUrlSubscribed(list, -1, "HTTP://H/team.ics"));
    EXPECT_FALSE(sameUrlSubscribed(list, 0, "http://h/team.ics"));
}

TEST(SubscriptionDialog, NewSubscriptionGetsItsCategory) {
    EventTable table;
    defaultCategories(table);
    std::vector<Subscription> list;
    // Index -1 means a new subscription. It is appended unstamped, and its category is added after
    // the two defaults, selected in the filter, with no border and no text colour. Because the
    // category table changed, the calendar must be saved.
    SubscriptionEditResult r = applySubscriptionForm(table, list, -1, {"Moon", "webcal://m/x.ics", Holiday});
    EXPECT_TRUE(r.changed);
    EXPECT_TRUE(r.saveCalendar);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].eventCount, -1);
    EXPECT_EQ(list[0].lastYear, -1);
    EXPECT_EQ(list[0].yearlyType, Holiday);
    ASSERT_EQ(table.categories.size(), 3u);
    EXPECT_EQ(fieldText(table.categories[2].name), "Moon");
    EXPECT_EQ(table.categories[2].filterSelected, 1);
    EXPECT_EQ(table.categories[2].border, 0);
    EXPECT_EQ(fieldText(table.categories[2].textColor), "");
}

TEST(SubscriptionDialog, EditsAndRenames) {
    EventTable table;
    defaultCategories(table);
    std::vector<Subscription> list;
    applySubscriptionForm(table, list, -1, {"Moon", "webcal://m/x.ics", Holiday});
    list[0].eventCount = 4;

    // An unchanged form changes nothing and keeps the event count.
    SubscriptionEditResult same = applySubscriptionForm(table, list, 0, {"Moon", "webcal://m/x.ics", Holiday});
    EXPECT_FALSE(same.changed);
    EXPECT_FALSE(same.saveCalendar);
    EXPECT_EQ(list[0].eventCount, 4);

    // Changing only the address marks the list changed, but no category changes, so the calendar
    // need not be saved.
    SubscriptionEditResult url = applySubscriptionForm(table, list, 0, {"Moon", "https://m/y.ics", Holiday});
    EXPECT_TRUE(url.changed);
    EXPECT_FALSE(url.saveCalendar);
    EXPECT_FALSE(url.renamed);

    // A rename renames the category in place, reports the old name for the caller, and resets the
    // count to -1 as if never downloaded.
    SubscriptionEditResult renamed = applySubscriptionForm(table, list, 0, {"Lunar", "https://m/y.ics", Holiday});
    EXPECT_TRUE(renamed.renamed);
    EXPECT_TRUE(renamed.saveCalendar);
    EXPECT_EQ(renamed.oldName, "Moon");
    EXPECT_EQ(list[0].eventCount, -1);
    EXPECT_EQ(fieldText(table.categories[2].name), "Lunar");
    EXPECT_EQ(table.categories.size(), 3u);

    // The match ignores letter case, and a second removal finds nothing and returns false.
    EXPECT_TRUE(removeCategoryNamed(table, "LUNAR"));
    EXPECT_FALSE(removeCategoryNamed(table, "Lunar"));
    EXPECT_EQ(table.categories.size(), 2u);
}

}  // namespace
}  // namespace tavrin
