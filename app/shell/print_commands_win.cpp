// Printing from the main window: the Print command's dialog loop, Page Setup,
// the documents built from the program's events, list and views, printing and
// the preview in place of the main window.
#include "shell_win.h"

#include <commctrl.h>

#include "app/print/preview_win.h"
#include "app/print/print_dialog_win.h"
#include "app/print/printer_win.h"
#include "app/views/display_options.h"
#include "app/views/views_win.h"

namespace tavrin::shell {

namespace {

// The job of the Print dialog, kept while the program runs.
print::PrintJob& currentJob() {
    // One job for the whole run. The Print dialog reopens with the last choices, and the preview's
    // Print button reaches the same job.
    static print::PrintJob job;
    return job;
}

print::PrintDialogHost dialogHost(Program& p) {
    print::PrintDialogHost h;
    h.instance = p.instance;
    // The print dialogs use each template's size variant, as every other dialog does.
    h.dialogId = [](int base) { return dialogId(base); };
    // Capture-free lambdas reach the program through g_program.
    h.help = [](HWND) { openHelpKeyword(*g_program, "printing"); };
    return h;
}

// Copies the stored printer settings into the options each document gets; every nonzero integer
// flag becomes true.
print::PrintOptions printOptions() {
    const AppSettings::Printer& s = appSettings().printer;
    print::PrintOptions o;
    o.margins = {s.left, s.top, s.right, s.bottom};
    o.blackAndWhite = s.printbw != 0;
    o.dayEvents = s.dyinev != 0;
    o.weekEvents = s.wkinev != 0;
    o.monthEvents = s.mtinev != 0;
    o.yearEvents = s.yrinev != 0;
    o.gridLines = s.listgrids != 0;
    o.shade = s.listshade != 0;
    o.shadeColor = uint32_t(s.listshadecolor);
    o.detailNewPage = s.detnewpage != 0;
    o.detailDontCross = s.detdontcross != 0;
    o.detailPagePerDate = s.printdetdata != 0;
    return o;
}

// The list view's displayed columns in their order and the texts of its rows.
print::ListSource listSource(Program& p, bool selectedOnly) {
    print::ListSource src;
    HWND header = ListView_GetHeader(p.list);
    // Without a header, count is 0 and no cells are read, so every row comes out with no texts.
    const int count = header ? int(SendMessageA(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
    std::vector<int> order(size_t(std::max(count, 0)));
    // Columns are read in display order, not creation order, so a dragged column prints where it
    // shows. Example: order {2, 0, 1} reads sub-item 2 first.
    if (count > 0) ListView_GetColumnOrderArray(p.list, count, order.data());
    for (int k = 0; k < count; ++k) {
        char text[128] = "";
        LVCOLUMNA c{};
        c.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
        c.pszText = text;
        c.cchTextMax = sizeof text;
        SendMessageA(p.list, LVM_GETCOLUMNA, WPARAM(order[size_t(k)]), LPARAM(&c));
        src.columns.push_back({text, c.cx, c.fmt});
    }
    const int rows = int(SendMessageA(p.list, LVM_GETITEMCOUNT, 0, 0));
    for (int r = 0; r < rows; ++r) {
        // With selectedOnly, rows without LVIS_SELECTED are skipped.
        if (selectedOnly && !(SendMessageA(p.list, LVM_GETITEMSTATE, WPARAM(r), LVIS_SELECTED) & LVIS_SELECTED))
            continue;
        std::vector<std::string> texts;
        for (int k = 0; k < count; ++k) {
            char cell[512];
            // Each cell follows the same column order as the header, so each row's texts line up
            // with src.columns.
            listCellText(p, r, order[size_t(k)], cell, sizeof cell);
            texts.push_back(cell);
        }
        src.rows.push_back(std::move(texts));
    }
    // The sample text is measured in the list's own font, so screenSampleWidth is in screen
    // pixels, like the column widths cx.
    HDC dc = GetDC(p.list);
    HGDIOBJ old = SelectObject(dc, HFONT(SendMessageA(p.list, WM_GETFONT, 0, 0)));
    SIZE s{};
    GetTextExtentPoint32A(dc, src.sample.c_str(), int(src.sample.size()), &s);
    SelectObject(dc, old);
    ReleaseDC(p.list, dc);
    src.screenSampleWidth = s.cx;
    return src;
}

std::string longDate(const Date& d) {
    SYSTEMTIME st{};
    st.wYear = WORD(d.year);
    st.wMonth = WORD(d.month);
    st.wDay = WORD(d.day);
    char text[128] = "";
    // When the long format fails, the short date is used instead.
    if (!GetDateFormatA(LOCALE_USER_DEFAULT, DATE_LONGDATE, &st, nullptr, text, sizeof text)) return shortDate(d);
    return text;
}

// The events of the detailed view, each at its occurrence.
std::vector<print::DetailItem> detailItems(Program& p, const print::PrintJob& job) {
    std::vector<print::DetailItem> items;
    // Negative indexes are skipped. An event with no next occurrence is dated at its start date.
    auto add = [&](int32_t index) {
        if (index < 0) return;
        std::optional<Date> next = nextDate(p.table.events[size_t(index)]);
        items.push_back({index, next ? *next : p.table.events[size_t(index)].ev.startDate()});
    };
    switch (job.details) {
    case print::DetailSource::Selected:
        for (int32_t index : selectedListIndexes(p)) add(index);
        break;
    case print::DetailSource::Displayed:
        // listIds holds unique IDs, so each is looked up in the table; add drops a negative
        // result.
        for (int32_t id : p.listIds) add(findEventByUniqueId(p.table, id));
        break;
    case print::DetailSource::OnDate:
        // Every listed event that occurs on the chosen date, each dated on it, whatever the list
        // shows.
        for (int32_t i = 0; i < p.table.count(); ++i) {
            const StoredEvent& s = p.table.events[size_t(i)];
            if (listed(s.ev) && occursOn(s, job.detailDate)) items.push_back({i, job.detailDate});
        }
        break;
    }
    return items;
}

}  // namespace

std::unique_ptr<print::PrintDocument> printDocument(Program& p, const print::PrintJob& job) {
    print::CalendarSource src;
    src.table = &p.table;
    // Only events the Include menu lets show are printed.
    src.filter = [](const StoredEvent& s) { return listed(s.ev); };
    src.colors = p.monthConfig.colors;
    src.prefs = p.monthConfig.prefs;
    src.timeFormat = views::localeTimeFormat;
    src.uses24Hour = views::Uses24HourClock();
    src.today = p.today;
    print::WeekRule week{src.prefs.startWeek, src.prefs.startWeekend, src.prefs.showWeekends};
    // Without loaded fonts, the default view fonts at the screen's resolution are used.
    views::FontRecords fonts = p.fonts ? p.fonts->records : views::defaultViewFonts(views::screenPixelsPerInch());
    auto doc = std::make_unique<print::PrintDocument>(job, printOptions(), src, fonts, views::screenPixelsPerInch(),
                                                      week);
    // The stored printselected setting limits the list printout to the selected rows.
    if (job.kind == print::PrintKind::List) doc->setList(listSource(p, appSettings().printer.printselected != 0));
    if (job.kind == print::PrintKind::Details) {
        print::DetailFormats f;
        f.longDate = longDate;
        // An empty time text becomes no time at all.
        f.time = [](int32_t h, int32_t m) -> std::optional<std::string> {
            std::string t = views::localeTimeFormat(h, m, true);
            if (t.empty()) return std::nullopt;
            return t;
        };
        doc->setDetails(detailItems(p, job), f);
    }
    return doc;
}

void printJob(Program& p, const print::PrintJob& job) {
    std::unique_ptr<print::PrintDocument> doc = printDocument(p, job);
    print::printPages(p.mainWindow, *doc);
    // The day and week views share their layout with the printout: lay them out again.
    if (job.kind == print::PrintKind::Day || job.kind == print::PrintKind::Week) {
        layout(p);
        rebuildCalendar(p);
    }
}

void previewJob(Program& p, const print::PrintJob& job) {
    print::PreviewHost h;
    h.instance = p.instance;
    h.main = p.mainWindow;
    // The preview's setup button runs the whole Print dialog loop again.
    h.setup = [] { printCommand(*g_program); };
    h.print = [] { printJob(*g_program, currentJob()); };
    print::previewPages(h, printDocument(p, job));
}

void printCommand(Program& p) {
    print::PrintJob& job = currentJob();
    // When job.from is not a valid date, the range and the detail date all start at the view's
    // shown date.
    if (!isValidDate(job.from)) job.from = job.to = job.detailDate = p.view.shownDate;
    print::PrintDialogHost host = dialogHost(p);
    // Page Setup chosen in the Print dialog returns to the Print dialog, unless Page Setup itself
    // chose Print or Preview. Example: Print dialog, then Page Setup and OK, then the Print dialog
    // again, where Print prints.
    for (;;) {
        print::PrintDialogResult r = print::runPrintDialog(p.mainWindow, host, job);
        if (r == print::PrintDialogResult::Print) return printJob(p, job);
        if (r == print::PrintDialogResult::Preview) return previewJob(p, job);
        // Any result other than Print, Preview or Page Setup ends the command.
        if (r != print::PrintDialogResult::PageSetup) return;
        print::PageSetupResult s = print::runPageSetup(p.mainWindow, host);
        if (s == print::PageSetupResult::Print) return printJob(p, job);
        if (s == print::PageSetupResult::Preview) return previewJob(p, job);
    }
}

void pageSetupCommand(Program& p) {
    // Page Setup's Print goes through the Print dialog, while its Preview opens the preview at
    // once.
    print::PageSetupResult s = print::runPageSetup(p.mainWindow, dialogHost(p));
    print::PrintJob& job = currentJob();
    if (!isValidDate(job.from)) job.from = job.to = job.detailDate = p.view.shownDate;
    if (s == print::PageSetupResult::Print) printCommand(p);
    else if (s == print::PageSetupResult::Preview) previewJob(p, job);
}

void printDetailsDirectly(Program& p, const std::vector<print::DetailItem>& items) {
    // Nothing is printed when there are no items or ensurePrinter returns false.
    if (items.empty() || !print::ensurePrinter()) return;
    print::PrintJob job;
    // The job only sets the document's kind. The items come from the caller, not from detailItems.
    job.kind = print::PrintKind::Details;
    std::unique_ptr<print::PrintDocument> doc = printDocument(p, job);
    print::DetailFormats f;
    f.longDate = longDate;
    f.time = [](int32_t h, int32_t m) -> std::optional<std::string> { return views::localeTimeFormat(h, m, true); };
    doc->setDetails(items, f);
    print::printPages(p.mainWindow, *doc);
}

void printDayEvents(Program& p, const Date& date) {
    std::vector<print::DetailItem> items;
    // Same test as the OnDate case of detailItems, for the given date.
    for (int32_t i = 0; i < p.table.count(); ++i) {
        const StoredEvent& s = p.table.events[size_t(i)];
        if (listed(s.ev) && occursOn(s, date)) items.push_back({i, date});
    }
    printDetailsDirectly(p, items);
}

void printSelectedEvents(Program& p) {
    print::PrintJob job;
    // Only the source is set; detailItems then collects the list's selected events.
    job.details = print::DetailSource::Selected;
    printDetailsDirectly(p, detailItems(p, job));
}

void printEventAt(Program& p, int32_t index, const Date& date) {
    // An index outside the table prints nothing.
    if (index >= 0 && index < p.table.count()) printDetailsDirectly(p, {{index, date}});
}

}  // namespace tavrin::shell
