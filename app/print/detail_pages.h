// The detailed event view: the labelled rows printed under each event's name.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/event_table.h"

namespace tavrin::print {

// How dates and times are written (the user's long date format and time
// format on Windows). A time formatter gives nothing for a time it cannot write.
struct DetailFormats {
    std::function<std::string(const Date&)> longDate;
    std::function<std::optional<std::string>(int32_t hour, int32_t minute)> time;
};

struct DetailRow {
    const char* label;   // "Date:", "Time:", "Type:", "Frequency:"
    std::string text;
};

// The four rows of the event's occurrence on `date`: the date, the time
// ("%s - %s", "no time", "NA" for a time that cannot be written), the type
// (the frequency's text for Scheduled events), the recurrence phrase
// (", ending %s" with the end date for a recurring Scheduled event that ends).
std::vector<DetailRow> detailRows(const Event& e, const Date& date, const DetailFormats& f);

// The comment as printed: carriage returns removed.
std::string printedComment(const std::string& comment);

// The widest label, whose width in the bold detail font makes the label column.
inline constexpr const char* kDetailLabelSample = "Frequency: ";

}  // namespace tavrin::print
