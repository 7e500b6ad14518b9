/*
 * Checks the help lookup tables: string numbers map to keywords, keywords and window captions map
 * to help pages, and a page is turned into a help-file target. Unknown or empty input falls back
 * to an empty keyword or to index.htm.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/shell/logic/help_topics.h"

namespace tavrin {
namespace {

TEST(HelpTopics, StringNumbersGiveTheirKeywords) {
    struct Case { int32_t id; const char* keyword; };
    const Case cases[] = {
        {556, "category select"}, {557, "category list"}, {559, "category properties"},
        {567, "category filter"}, {394, "find event"}, {576, "Subscription options"},
        {582, "syncing with Google"}, {0, ""}, {555, ""}, {40007, ""},
    };
    // Zero, an unlisted number next to listed ones, and a large number all give the empty keyword
    // rather than failing.
    for (const auto& c : cases) EXPECT_EQ(helpKeyword(c.id), c.keyword) << c.id;
}

TEST(HelpTopics, KeywordsAndNumbersAreUnique) {
    std::set<std::string> words;
    std::set<int32_t> ids;
    for (const auto& k : helpKeywords()) {
        EXPECT_TRUE(words.insert(k.keyword).second) << k.keyword;
        // A string number of zero marks a keyword without one, so only nonzero numbers must be
        // unique; the words themselves must all be unique and non-empty.
        if (k.stringId != 0) EXPECT_TRUE(ids.insert(k.stringId).second) << k.stringId;
        EXPECT_FALSE(std::string(k.keyword).empty());
    }
}

TEST(HelpTopics, KeywordsOpenTheirIndexPage) {
    struct Case { const char* keyword; const char* topic; };
    const Case cases[] = {
        {"alarms", "alarm_window.htm"}, {"events", "event_dialog.htm"},
        {"category filter", "categories.htm"}, {"find event", "find_events.htm"},
        {"Alarms", "index.htm"},   // keywords match exactly
        {"", "index.htm"}, {"no such keyword", "index.htm"},
    };
    // Matching is exact and case-sensitive: "Alarms" misses "alarms", and every miss falls back to
    // index.htm.
    for (const auto& c : cases) EXPECT_EQ(helpKeywordTopic(c.keyword), c.topic) << c.keyword;
    // Every table entry needs a non-null, non-empty page, or its keyword would open nothing.
    for (const auto& k : helpKeywords()) EXPECT_TRUE(k.topic && *k.topic) << k.keyword;
}

TEST(HelpTopics, WindowsOpenTheirPageAndOthersTheContents) {
    struct Case { const char* window; const char* topic; };
    const Case cases[] = {
        {"Password Required - Tavrin", "password_dialog.htm"},
        {"Month Calendar Fonts", "options_fonts.htm"},
        {"Year Calendar Fonts", "options_fonts.htm"},
        {"Subscribe", "options_subscribe.htm"},
        {"Sync", "options_sync.htm"},
        {"Event Frequency", "frequency_dialog.htm"},
        {"Advanced Search In Options", "find_events.htm"},
        {"File Properties", "file_properties.htm"},
        {"About Tavrin", "about.htm"},
        {"Contact", "contact.htm"},
        {"Confirm Exit Prompt", "options_prompts.htm"},
        {"subscribe", "index.htm"},   // captions match exactly
        {"", "index.htm"},
        {"No Such Window", "index.htm"},
    };
    // Several captions may share one page, as both font windows do with options_fonts.htm.
    for (const auto& c : cases) EXPECT_EQ(helpTopicOf(c.window), c.topic) << c.window;
}

TEST(HelpTopics, TargetNamesTheFileThePageAndTheWindow) {
    // The target is the directory as given, with its trailing backslash, then Tavrin.chm, then
    // ::/help/ and the page, then >mywin naming the help window.
    EXPECT_EQ(helpTopicTarget("C:\\Program Files\\Tavrin\\", "options_sync.htm"),
              "C:\\Program Files\\Tavrin\\Tavrin.chm::/help/options_sync.htm>mywin");
}

}  // namespace
}  // namespace tavrin
