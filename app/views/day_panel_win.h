// The day panel ("DayPop"): the child window laid over the selected day's
// cell in the month and the year view. It paints the day in the sunken look
// with its events, and handles the mouse for them: hover (status text and
// the hover tooltip), click to edit, double click off an event to add one,
// right click for the context menus, and dragging an event to another day.
// Each view owns one panel; the view says where it lies and what it shows
// (place/hide) and turns a drop point into a date (DayPanelConfig::dropped).
//
// The panel sends WM_COMMAND 40022 (edit the event under the pointer) and
// 40027 (add an event on the panel's day) to the main window; the commands
// then use eventIndex() and date().
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "app/views/colors.h"
#include "app/views/display_options.h"
#include "app/views/month_grid.h"
#include "common/occurrence.h"

namespace tavrin::views {


// What the panel draws with and whom it tells.
struct DayPanelConfig {
    const EventTable* table = nullptr;
    ColorSet colors;
    ViewPreferences prefs;
    HFONT dayFont = nullptr;
    HFONT eventFont = nullptr;
    HFONT smallFont = nullptr;
    BlockMetrics metrics;
    TimeFormat timeFormat;              // empty: localeTimeFormat
    HCURSOR dragCursor = nullptr;       // while dragging (default: the arrow)
    HCURSOR copyCursor = nullptr;       // while Ctrl is held (default: dragCursor)
    // The status bar's text for the hovered event ("" when none).
    std::function<void(const std::string&)> statusText;
    // Right click: show menu `menuId` at the screen point.
    std::function<void(int32_t menuId, POINT screen)> contextMenu;
    // A drag of the event at table index `eventIndex` ended at `client` (the
    // main window's client coordinates); copy when Ctrl was held.
    std::function<void(POINT client, int32_t eventIndex, bool copy)> dropped;
};

// The panel's settings taken from a view's configuration: the month and the
// year view hold the same fields under the same names; `dropped` stays the view's.
template <class ViewConfig>
DayPanelConfig dayPanelConfigOf(const ViewConfig& c, const BlockMetrics& metrics) {
    DayPanelConfig pc;
    pc.table = c.table;
    pc.colors = c.colors;
    pc.prefs = c.prefs;
    pc.dayFont = c.fonts.day;
    pc.eventFont = c.fonts.event;
    pc.smallFont = c.fonts.eventSmall;
    pc.metrics = metrics;
    pc.timeFormat = c.timeFormat;
    pc.dragCursor = c.dragCursor;
    pc.copyCursor = c.copyCursor;
    pc.statusText = c.statusText;
    pc.contextMenu = c.contextMenu;
    return pc;
}

class DayPanel {
public:
    DayPanel() = default;
    ~DayPanel();
    DayPanel(const DayPanel&) = delete;
    DayPanel& operator=(const DayPanel&) = delete;

    // Registers "DayPop" once and creates the hidden panel and its tooltip.
    bool create(HWND main);
    void configure(const DayPanelConfig& config) { config_ = config; }

    // Lays the panel over `cell` (main window client coordinates; the panel
    // is one pixel larger to the right and bottom) showing `events` (table
    // indices) on `date`, and shows it. The hovered event is kept while the
    // date stays the same.
    void place(const RECT& cell, const Date& date, const std::vector<int32_t>& events);
    void hide();
    bool shown() const { return shown_; }

    // The event under the pointer (table index, -1 = none) and the day.
    int32_t eventIndex() const;
    Date date() const { return date_; }

    HWND window() const { return panel_; }
    HWND tooltip() const { return tooltip_; }
    std::string tooltipText() const { return tipText_; }
    bool tooltipShown() const { return tipShown_; }
    void hideTooltip();

private:
    static LRESULT CALLBACK panelProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    LRESULT onMessage(UINT msg, WPARAM wp, LPARAM lp);
    void paint(HDC dc);
    void layoutBlocks();
    int32_t blockAt(int32_t x, int32_t y) const;
    void setHovered(int32_t k);
    void mouseMove(int32_t x, int32_t y);
    void buttonDown(int32_t x, int32_t y);
    void buttonUp(int32_t x, int32_t y);
    void rightClick(int32_t x, int32_t y);
    void hoverTimer();
    void showTooltip();

    HWND main_ = nullptr;
    HWND panel_ = nullptr;
    HWND tooltip_ = nullptr;
    DayPanelConfig config_;
    bool shown_ = false;
    Date date_;
    std::vector<int32_t> events_;
    int32_t width_ = 0, height_ = 0;   // the cell's size
    CellBlocks blocks_;
    int32_t hovered_ = -1;   // index in events_
    // Press, click and drag.
    int32_t pressed_ = -1;
    POINT pressPoint_{};
    bool dragging_ = false;
    bool leftPanel_ = false;
    DWORD lastPressTime_ = 0;
    POINT lastPressScreen_{};
    bool lastPressValid_ = false;
    // Hover tooltip.
    RECT tipRect_{};
    DWORD restSince_ = 0;
    bool tipShown_ = false;
    bool timerOn_ = false;
    std::string tipText_;
};

}  // namespace tavrin::views
