// The interactive entry points of the import: counting, the questions and
// the file button, dropped files and the command line.
#include "app/ical/ical_import.h"

#include <cstdio>

#include "app/ical/ical_text.h"
#include "common/env.h"

namespace tavrin::ical {

// Splits the raw bytes at every CR or LF, so a CR LF pair only adds an empty line that never
// matches. Folded lines are not joined first. Any line that begins with the text counts, even one
// that goes on past it. A file that cannot be read gives 0, so callers report it as having no
// events rather than as a read failure.
int32_t countIcsEvents(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (env().fs->readAll(path, bytes) != FileSystem::ReadResult::Ok) return 0;
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    int32_t n = 0;
    size_t i = 0;
    while (i < text.size()) {
        size_t j = text.find_first_of("\r\n", i);
        if (j == std::string_view::npos) j = text.size();
        if (startsWithNoCase(text.substr(i, j - i), "BEGIN:VEVENT")) ++n;
        i = j + 1;
    }
    return n;
}

// The name after the last slash or backslash must be longer than four characters, so a bare ".ics"
// is refused while "a.ics" and "A.ICS" pass.
bool isIcsFileName(const std::string& path) {
    size_t slash = path.find_last_of("\\/");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return name.size() > 4 && equalsNoCase(std::string_view(name).substr(name.size() - 4), ".ics");
}

std::string importQuestion(int32_t events) {
    if (events == 1) return "iCalendar file contains 1 event.\n\nWould you like to import this event?";
    return "iCalendar file contains " + std::to_string(events) +
           " events.\n\nWould you like to import these events?";
}

// The plural and the verb follow the file count, and the event wording follows the event count.
// For example, 2 files with 1 event give "2 iCalendar files containing 1 event were dropped."
// snprintf cuts off any text beyond the buffer.
std::string droppedQuestion(int32_t files, int32_t events) {
    char buf[200];
    const char* s = files > 1 ? "s" : "";
    const char* verb = files > 1 ? "were" : "was";
    if (events == 1)
        std::snprintf(buf, sizeof buf,
                      "%d iCalendar file%s containing 1 event %s dropped.\n\nWould you like to import this event?",
                      files, s, verb);
    else
        std::snprintf(buf, sizeof buf,
                      "%d iCalendar file%s containing %d events %s dropped.\n\nWould you like to import these events?",
                      files, s, events, verb);
    return buf;
}

std::string importedMessage(int32_t count) {
    return "Imported " + std::to_string(count) + " Event" + (count == 1 ? "" : "s");
}

// At most ten names are shown. With 13 inexact events, ten names follow and then " and 3 more".
// The count phrase says "events" even when it is 1.
std::string importedMessage(const ImportResult& result) {
    std::string text = importedMessage(result.added);
    if (result.inexact.empty()) return text;
    const size_t shown = 10;
    size_t n = result.inexact.size();
    text += "\n\n" + std::to_string(n) + " events could not be imported exactly: ";
    for (size_t i = 0; i < n && i < shown; ++i) {
        if (i > 0) text += ", ";
        text += result.inexact[i];
    }
    if (n > shown) text += " and " + std::to_string(n - shown) + " more";
    return text;
}

// The file is read once to count and read again by importIcsFile after the answer, so the import
// takes the file as it is at that second read.
bool importFileAsked(EventTable& table, const std::string& path, const ImportOptions& options,
                     ImportResult& result) {
    int32_t n = countIcsEvents(path);
    if (n == 0) {
        showMessage("No events found in iCalendar file");
        return false;
    }
    if (showMessage(importQuestion(n), PromptButtons::YesNo, PromptIcon::Question) != PromptAnswer::Yes)
        return false;
    return importIcsFile(table, path, options, result);
}

namespace {
const char kCloseDialog[] = "Please close the Event Information dialog before importing iCalendar file(s).";
}

// The checks run in a fixed order: no .ics names, then no events across all files, then an open
// dialog, then the question. The dialog warning therefore appears only when there is something to
// import. The caller's options are not used; every file gets default ImportOptions.
bool importDroppedFiles(EventTable& table, const std::vector<std::string>& paths, bool eventDialogOpen,
                        ImportResult& result) {
    std::vector<std::string> files;
    for (const auto& p : paths)
        if (isIcsFileName(p)) files.push_back(p);
    if (files.empty()) {
        showMessage("No iCalendar (.ICS) files dropped");
        return false;
    }
    int32_t events = 0;
    for (const auto& f : files) events += countIcsEvents(f);
    if (events == 0) {
        showMessage("No events found in dropped iCalendar file(s)");
        return false;
    }
    if (eventDialogOpen) {
        showMessage(kCloseDialog, PromptButtons::Ok, PromptIcon::Warning);
        return false;
    }
    if (showMessage(droppedQuestion(static_cast<int32_t>(files.size()), events), PromptButtons::YesNo,
                    PromptIcon::Question) != PromptAnswer::Yes)
        return false;
    ImportOptions options;
    bool any = false;
    // importIcsFile stands first in the expression so every file is imported even after one has
    // succeeded. result collects the counts and names of all the files.
    for (const auto& f : files) any = importIcsFile(table, f, options, result) || any;
    return any;
}

// A non-.ics path returns false without a message. The dialog check comes before the existence
// test, so an open dialog is reported even for a file that does not exist.
bool importCommandLineFile(EventTable& table, const std::string& path, bool eventDialogOpen,
                           ImportResult& result) {
    if (!isIcsFileName(path)) return false;
    if (eventDialogOpen) {
        showMessage(kCloseDialog, PromptButtons::Ok, PromptIcon::Warning);
        return false;
    }
    // A command-line file that cannot be read is ignored without a word.
    if (!env().fs->exists(path)) return false;
    int32_t n = countIcsEvents(path);
    if (n == 0) {
        showMessage("No events found in iCalendar file");
        return false;
    }
    if (showMessage(importQuestion(n), PromptButtons::YesNo, PromptIcon::Question) != PromptAnswer::Yes)
        return false;
    return importIcsFile(table, path, ImportOptions{}, result);
}

}  // namespace tavrin::ical
