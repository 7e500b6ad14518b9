/*
 * Maps Help buttons and windows to pages of the compiled help file. One static table holds index
 * keywords, looked up by string-table number or by keyword text; another holds window captions,
 * looked up by exact caption. Every lookup scans linearly and returns the first match, and unknown
 * input falls back to the contents page "index.htm". helpTopicTarget then joins a program folder
 * and a page into the viewer's target string.
 */
#include "app/shell/logic/help_topics.h"

namespace tavrin {

const std::vector<HelpKeyword>& helpKeywords() {
    static const std::vector<HelpKeyword> table = {
        {0, "events", "event_dialog.htm"},
        {0, "alarms", "alarm_window.htm"},
        {0, "future notification warning", "future_notifications.htm"},
        {0, "e-mail profile options", "email_setup.htm"},
        {556, "category select", "categories.htm"},
        {557, "category list", "categories.htm"},
        {559, "category properties", "categories.htm"},
        {567, "category filter", "categories.htm"},
        {394, "find event", "find_events.htm"},
        {0, "iCalendar import", "options_import.htm"},
        {576, "Subscription options", "options_subscribe.htm"},
        {582, "syncing with Google", "howto_sync.htm"},
        {0, "printing", "printing.htm"},
        {0, "outlook syncing", "howto_sync.htm"},
    };
    return table;
}

std::string helpKeyword(int32_t stringId) {
    // Zero marks the keywords that have no string-table entry, so it must not match those rows.
    if (stringId == 0) return "";
    for (const auto& k : helpKeywords())
        if (k.stringId == stringId) return k.keyword;
    return "";
}

const std::vector<HelpTopic>& helpTopics() {
    static const std::vector<HelpTopic> table = {
        {"Password Required - Tavrin", "password_dialog.htm"},
        {"Day/Week Calendar Fonts", "options_fonts.htm"},
        {"Month Calendar Fonts", "options_fonts.htm"},
        {"Year Calendar Fonts", "options_fonts.htm"},
        {"Colors", "options_colors.htm"},
        {"Toolbar", "options_toolbar.htm"},
        {"Prompts", "options_prompts.htm"},
        {"Password", "options_password.htm"},
        {"Import", "options_import.htm"},
        {"Startup", "options_startup.htm"},
        {"New Event Defaults", "options_new_event.htm"},
        {"Other", "options_other.htm"},
        {"Display", "options_display.htm"},
        {"Sync", "options_sync.htm"},
        {"Subscribe", "options_subscribe.htm"},
        {"About Tavrin", "about.htm"},
        {"Contact", "contact.htm"},   // the About box's "&Contact..." button
        {"File Properties", "file_properties.htm"},
        {"Event Frequency", "frequency_dialog.htm"},
        {"Advanced Search In Options", "find_events.htm"},
        {"Confirm Exit Prompt", "options_prompts.htm"},   // the page that turns it off
    };
    return table;
}

std::string helpTopicOf(const std::string& window) {
    for (const auto& t : helpTopics())
        if (window == t.window) return t.topic;
    return "index.htm";
}

std::string helpKeywordTopic(const std::string& keyword) {
    for (const auto& k : helpKeywords())
        if (keyword == k.keyword && k.topic) return k.topic;
    return "index.htm";
}

std::string helpTopicTarget(const std::string& programFolder, const std::string& topic) {
    // The folder is joined directly to the file name, so it must already end with a path
    // separator.
    return programFolder + "Tavrin.chm::/help/" + topic + ">mywin";
}

}  // namespace tavrin
