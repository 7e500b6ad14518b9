#include "app/print/detail_pages.h"

#include "common/recurrence_text.h"

namespace tavrin::print {

namespace {
std::string timeText(const DetailFormats& f, int32_t hour, int32_t minute) {
    std::optional<std::string> t;
    if (f.time && hour >= 0 && hour < 24 && minute >= 0 && minute < 60) t = f.time(hour, minute);
    return t ? *t : std::string("NA");
}
std::string dateText(const DetailFormats& f, const Date& d) {
    return f.longDate && isValidDate(d) ? f.longDate(d) : std::string("NA");
}
}  // namespace

std::vector<DetailRow> detailRows(const Event& e, const Date& date, const DetailFormats& f) {
    std::vector<DetailRow> rows;
    rows.push_back({"Date:", dateText(f, date)});
    std::string time = "no time";
    if (e.timed)
        time = timeText(f, e.startHour, e.startMinute) + " - " + timeText(f, e.endHour, e.endMinute);
    rows.push_back({"Time:", time});
    rows.push_back({"Type:", typeColumnText(e)});
    std::string frequency = describeRecurrence(e);
    if (e.type == Scheduled && e.frequency != OneTime && e.hasEndDate())
        frequency += ", ending " + dateText(f, e.endDate());
    rows.push_back({"Frequency:", frequency});
    return rows;
}

std::string printedComment(const std::string& comment) {
    std::string out;
    out.reserve(comment.size());
    for (char c : comment)
        if (c != '\r') out += c;
    return out;
}

}  // namespace tavrin::print
