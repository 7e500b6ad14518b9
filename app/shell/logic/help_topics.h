// What the help file is opened at: the keywords of its index that the Help
// buttons look up, and the topics of the windows that open a page directly.
// The help project under help/ must hold every keyword and topic named here;
// a test compiles the help file and checks it against this table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tavrin {

struct HelpKeyword {
    int32_t stringId;      // the string-table number of the text, 0 when it has none
    const char* keyword;   // looked up in the help file's index
    const char* topic;     // the page the index gives the keyword, below "/help/"
};
// Every keyword a Help button opens.
const std::vector<HelpKeyword>& helpKeywords();
// The page of an index keyword (what the help viewer's keyword lookup opens);
// the contents page for a keyword the table does not hold.
std::string helpKeywordTopic(const std::string& keyword);
// The keyword of a string-table number, "" when the number is not a keyword.
std::string helpKeyword(int32_t stringId);

struct HelpTopic {
    const char* window;    // the dialog or options page, by its caption
    const char* topic;     // the page inside the help file, below "/help/"
};
// Windows whose Help button or F1 opens a page of their own.
const std::vector<HelpTopic>& helpTopics();
// The page of a window by its caption; the contents page when it has none.
std::string helpTopicOf(const std::string& window);
// The help file of the program folder at a page, in the help window "mywin".
std::string helpTopicTarget(const std::string& programFolder, const std::string& topic);

}  // namespace tavrin
