// Prints the occurrences the Outlook stand-in gives, for the comparison with
// python3-dateutil in tests/reference/ol_pattern_diff.py. Every pattern is
// built through the object-model interface: an appointment added to the
// calendar at 09:00, its pattern set, saved, and its exceptions made by
// GetOccurrence and Delete, or by moving the occurrence and saving it.
//
//   stdin:  id|type|interval|mask|instance|monthOfYear|start|end|first|last|exceptions
//           (dates m/d/y, end "-" for none; exceptions comma-separated
//           "d:m/d/y" deleted or "m:m/d/y>m/d/y" moved)
//   stdout: id|m/d/y m/d/y ...   or   id|ERROR text
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "addin/ole_date.h"
#include "standins/outlook/outlook_fake.h"

using namespace tavrin;

namespace {

std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::stringstream in(s);
    std::string part;
    while (std::getline(in, part, sep)) out.push_back(part);
    if (!s.empty() && s.back() == sep) out.push_back("");
    return out;
}

bool parseDate(const std::string& s, Date& d) {
    return std::sscanf(s.c_str(), "%d/%d/%d", &d.month, &d.day, &d.year) == 3 && isValidDate(d);
}

std::string text(const Date& d) {
    return std::to_string(d.month) + "/" + std::to_string(d.day) + "/" + std::to_string(d.year);
}

std::string run(const std::vector<std::string>& f) {
    if (f.size() != 11) return "ERROR field count";
    Date start, end, first, last;
    bool noEnd = f[7] == "-";
    if (!parseDate(f[6], start) || (!noEnd && !parseDate(f[7], end)) || !parseDate(f[8], first) ||
        !parseDate(f[9], last))
        return "ERROR date";
    standin::FakeOutlook outlook;
    ol::FolderPtr folder;
    ol::ItemsPtr items;
    ol::AppointmentPtr item;
    ol::RecurrencePatternPtr p;
    if (!outlook.session()->getDefaultFolder(ol::kFolderCalendar, folder) || !folder->getItems(items) ||
        !items->add(item))
        return "ERROR folder";
    item->setSubject("pattern");
    item->setStart(toOleDate(start, 9, 0));
    item->setDuration(30);
    if (!item->getRecurrencePattern(p)) return "ERROR pattern";
    p->setRecurrenceType(std::stoi(f[1]));
    p->setInterval(std::stoi(f[2]));
    p->setDayOfWeekMask(std::stoi(f[3]));
    p->setInstance(std::stoi(f[4]));
    p->setMonthOfYear(std::stoi(f[5]));
    p->setPatternStartDate(toOleDate(start));
    p->setNoEndDate(noEnd);
    if (!noEnd) p->setPatternEndDate(toOleDate(end));
    if (!item->save()) return "ERROR save";
    for (const std::string& x : split(f[10], ',')) {
        if (x.size() < 3) continue;
        Date original, moved;
        std::string dates = x.substr(2);
        size_t arrow = dates.find('>');
        if (!parseDate(dates.substr(0, arrow), original)) return "ERROR exception";
        ol::AppointmentPtr occ;
        if (!p->getOccurrence(toOleDate(original, 9, 0), occ)) return "ERROR no occurrence on " + text(original);
        if (x[0] == 'd') {
            if (!occ->deleteItem()) return "ERROR delete";
        } else {
            if (arrow == std::string::npos || !parseDate(dates.substr(arrow + 1), moved)) return "ERROR move";
            occ->setStart(toOleDate(moved, 14, 30));
            if (!occ->save()) return "ERROR move save";
        }
    }
    std::string id;
    item->getEntryId(id);
    auto stored = outlook.findItem(id);
    if (!stored) return "ERROR stored";
    std::string out;
    for (const Date& d : outlook.occurrenceDates(*stored, first, last)) out += (out.empty() ? "" : " ") + text(d);
    return out;
}

}  // namespace

int main() {
    std::string line;
    while (std::getline(std::cin, line)) {
        std::vector<std::string> f = split(line, '|');
        if (f.empty()) continue;
        std::cout << f[0] << "|" << run(f) << "\n";
    }
    return 0;
}
