// Copy and paste of events through the clipboard: the private block and the
// plain-text rows of the list's columns go on together; pasting reads the
// block back through the checked reader.
#include "shell_win.h"

#include <cstring>
#include <new>

#include "app/editing/event_clipboard.h"
#include "app/list/column_layout.h"
#include "app/list/list_columns.h"
#include "app/settings/preferences.h"
#include "common/env.h"
#include "common/occurrence.h"

namespace tavrin::shell {

namespace {

// Global memory holding the bytes (and a NUL after them for text), or null.
HGLOBAL globalCopy(const void* data, size_t size, bool text) {
    // For text one byte more is allocated so the NUL fits after the copied bytes; the clipboard
    // takes handles allocated as GMEM_MOVEABLE.
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, size + (text ? 1 : 0));
    if (!h) return nullptr;
    auto* to = static_cast<uint8_t*>(GlobalLock(h));
    // A handle that cannot be locked is freed here, so the caller gets either a filled handle or
    // null, never one it must clean up.
    if (!to) {
        GlobalFree(h);
        return nullptr;
    }
    // With size zero the copy is skipped, so an empty text still gives a one-byte block holding
    // only the NUL.
    if (size) std::memcpy(to, data, size);
    if (text) to[size] = 0;
    GlobalUnlock(h);
    return h;
}

// The private block on the clipboard, copied out; empty when there is none.
std::vector<uint8_t> clipboardBlock(Program& p) {
    std::vector<uint8_t> bytes;
    // Returns before opening the clipboard when no private format is registered or no block of it
    // is present.
    if (!p.clipboardFormat || !IsClipboardFormatAvailable(p.clipboardFormat)) return bytes;
    if (!OpenClipboard(p.mainWindow)) return bytes;
    if (HANDLE h = GetClipboardData(p.clipboardFormat)) {
        // GlobalSize reports the allocation, which can be larger than the bytes once written, so
        // the copy may carry trailing bytes past the block.
        const SIZE_T size = GlobalSize(h);
        if (const void* data = GlobalLock(h)) {
            try {
                // The block is copied out so the clipboard can be closed before the caller parses
                // it.
                bytes.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
            } catch (const std::bad_alloc&) {
                bytes.clear();   // a block too large to copy is no block of ours
            }
            GlobalUnlock(h);
        }
    }
    // Reached on every path once OpenClipboard succeeded, including a missing handle or a failed
    // lock.
    CloseClipboard();
    return bytes;
}

}  // namespace

// One cell per shown column, in the stored column order; when unlimited is given it is refilled in
// step with the cells and is true only for the Comment column.
std::vector<std::string> listRowCells(Program& p, const StoredEvent& s, std::vector<bool>* unlimited) {
    list::ColumnLayout layout = list::defaultColumnLayout();
    for (int32_t i = 0; i < list::kColumnCount; ++i) {
        layout.shown[size_t(i)] = appSettings().list.displayed[i];
        layout.order[size_t(i)] = appSettings().list.order[i];
    }
    // An order that is not a permutation of the column IDs falls back to the default, so no column
    // is repeated or lost.
    if (!list::isColumnPermutation(layout.order)) layout.order = list::defaultColumnOrder();
    list::ListFormats formats = list::defaultListFormats();
    formats.shortDate = [](const Date& d) { return shortDate(d); };
    const list::CellContext context{p.today, &formats};
    // The next occurrence is worked out once and shared by every cell of the row.
    const std::optional<Date> next = nextDate(s);
    std::vector<std::string> cells;
    if (unlimited) unlimited->clear();
    for (int32_t id : list::shownColumns(layout)) {
        cells.push_back(list::columnText(s, next, id, context));
        if (unlimited) unlimited->push_back(id == list::ColComment);
    }
    return cells;
}

bool copyEvents(Program& p, HWND owner, const std::vector<int32_t>& indexes) {
    const std::vector<uint8_t> block = editing::writeEventBlock(p.table, indexes);
    // An empty block leaves the clipboard untouched and reports failure.
    if (block.empty()) return false;
    HGLOBAL data = globalCopy(block.data(), block.size(), false);
    if (!data) {
        showMessage("Insufficient memory error.");
        return false;
    }
    // The Find dialog passes itself as owner; without an owner the main window opens the
    // clipboard.
    if (!OpenClipboard(owner ? owner : p.mainWindow)) {
        GlobalFree(data);
        showMessage("Failed to open the clipboard");
        return false;
    }
    // Emptying drops every format another program put on, so the private block and the text go on
    // together.
    EmptyClipboard();
    // A successful SetClipboardData hands the memory to the clipboard; only on failure is it still
    // ours to free.
    if (!SetClipboardData(p.clipboardFormat, data)) GlobalFree(data);

    std::vector<std::vector<std::string>> rows;
    std::vector<bool> unlimited;
    for (int32_t i : indexes) {
        if (i < 0 || i >= p.table.count()) continue;
        // unlimited is rebuilt for every row, but every row uses the same stored layout, so the
        // last row's flags fit all rows.
        rows.push_back(listRowCells(p, p.table.events[size_t(i)], &unlimited));
    }
    const std::string text = editing::eventRowsText(rows, unlimited);
    // A failure here is silent: the private block is already on the clipboard and true is still
    // returned.
    if (HGLOBAL plain = globalCopy(text.data(), text.size(), true))
        if (!SetClipboardData(CF_TEXT, plain)) GlobalFree(plain);
    CloseClipboard();
    return true;
}

bool clipboardHoldsEvents(Program& p) {
    return p.clipboardFormat && IsClipboardFormatAvailable(p.clipboardFormat);
}

bool canPasteOnDay(Program& p) {
    if (!clipboardHoldsEvents(p)) return false;
    const std::vector<uint8_t> block = clipboardBlock(p);
    // The whole block is copied just to ask whether it can be pasted on a day.
    return editing::canPasteBlockOnDay(block.data(), block.size());
}

void pasteFromClipboard(Program& p, const std::optional<Date>& target) {
    if (refusedWhileBusy()) return;
    const std::vector<uint8_t> block = clipboardBlock(p);
    if (block.empty()) return;
    std::vector<StoredEvent> events;
    // The whole block is checked before any event is added, so a damaged block adds nothing rather
    // than part of its events.
    if (editing::readEventBlock(block.data(), block.size(), events) != editing::BlockError::None) {
        showMessage("The events on the clipboard are damaged and cannot be pasted.", PromptButtons::Ok,
                    PromptIcon::Warning);
        return;
    }
    const editing::PasteOutcome out = editing::pasteEvents(p.table, events, target);
    // When nothing was added the file is not saved and no view is refreshed.
    if (!out.added) return;
    saveTable(p);
    refillList(p);
    alarmScheduler().rebuildDueList();
    calendarEventsChanged(p);
}

}  // namespace tavrin::shell
