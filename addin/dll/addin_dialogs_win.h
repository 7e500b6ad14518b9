// The add-in's dialogs over Outlook: Options (with Map Fields and Category
// Filter / Category Name), the status dialog that hosts a sync run, the
// warnings notice and the log viewer. All modal, centred on the screen, on
// Outlook's user-interface thread.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "addin/addin_host.h"
#include "addin/ol_model.h"

namespace tavrin::addin_ui {

// What the options dialog works on.
struct OptionsContext {
    AddinSettings* settings = nullptr;
    ol::Session* session = nullptr;   // none: the calendar shows as invalid
    std::string dataFolder;           // lastout.snc lives there
};
void showOptionsDialog(OptionsContext& context);

// Saves every key of section "outlook" at once.
bool saveAddinSettings(const AddinSettings& settings);

// The engine's log (ollog.txt in the data folder).
void showLogDialog(const std::string& dataFolder);

// The status dialog: runs the engine once from its 100 ms timer; the engine
// gets the 512-byte status text and the cancel flag. False when the dialog
// could not run the engine (its timer failed).
using EngineRun = std::function<int(char* statusText, const int* cancelFlag)>;
bool runStatusDialog(const EngineRun& engine, int& result);
// Asks the open status dialog to show the current status text (message 1025)
// and to handle its pending messages; nothing when none is open.
void refreshStatus();

// The warnings notice after a run; true when the user asked for the log.
bool showWarningsNotice(bool succeeded);

// Help: the help file beside the add-in, at the add-in's keyword.
void showHelp(HWND owner);

}  // namespace tavrin::addin_ui
