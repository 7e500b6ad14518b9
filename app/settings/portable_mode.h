// Portable mode: the preferences in "tvprefs.txt" and the calendar beside the
// program, so that the whole installation can live on a removable drive.
#pragma once

#include <functional>
#include <string>

#include "app_settings.h"
#include "preferences.h"
#include "pref_store.h"

namespace tavrin {

// The program folder plus "tvprefs.txt".
std::string portableIniPath(const std::string& programFolder);

// Portable mode is on when the INI file exists beside the program and can be
// read. Decided once at start, before any preference is read.
bool detectPortableMode(const std::string& iniPath);

// Sets up the store for this start: both back ends (the INI file at iniPath)
// and the mode.
void configurePrefStore(PrefStore& store, std::unique_ptr<PrefBackend> registry,
                        const std::string& iniPath, bool portable);

struct PortableSwitchContext {
    std::string programFolder;   // the executable's folder
    std::string dataFolder;      // the per-user data folder
    // Makes path the calendar file in use and saves the calendar there;
    // false when it could not be saved (the old location stays in use).
    std::function<bool(const std::string& path)> moveCalendarTo;
    // The system's text for the error of the failed INI deletion ("" = none).
    std::function<std::string()> lastErrorText;
    PreferenceContext preferences;   // for the save into the registry
};

// Copies every preference of the application from the registry into a new
// INI file, moves the calendar beside the program and switches Outlook
// syncing off. On failure everything stays in the registry (the INI file is
// removed again), the user is told, and the result is false.
bool EnablePortableMode(PrefStore& store, AppSettings& settings, const PortableSwitchContext& ctx);

// Moves the calendar to the per-user data folder, then the preferences back
// into the registry (only the application's own sections are replaced; the
// add-in's section is left alone) and deletes the INI file. If the calendar
// cannot be saved there, nothing else changes; if the INI file cannot be
// deleted the calendar beside the program stays in use. Either way the store
// stays portable, the user is told why, and the result is false.
bool ExitPortableMode(PrefStore& store, AppSettings& settings, const PortableSwitchContext& ctx);

}  // namespace tavrin
