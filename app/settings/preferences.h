// Loading every preference into AppSettings at start-up and writing them back.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "app_settings.h"
#include "pref_store.h"
#include "pref_table.h"
#include "secret_protector.h"

namespace tavrin {

// What the machine contributes to the defaults, and the few things the load
// and save need from the rest of the program.
struct PreferenceContext {
    int32_t buttonFaceColor = 0xF0F0F0;   // system colours (0x00BBGGRR)
    int32_t windowTextColor = 0x000000;
    int32_t windowColor = 0xFFFFFF;
    std::string windowsFolder = "C:\\Windows";
    bool mediaFolderExists = true;        // <windows folder>\Media exists
    std::string programFolder;            // the executable's folder
    std::string documentsFolder;          // the user's documents folder; "" = unknown

    SecretProtector* protector = nullptr; // null = platformSecretProtector()

    // Save only: the main window's state (3 maximised, 2 minimised, else 1)
    // and the list view's capture of its column order and widths.
    int32_t windowState = 1;
    std::function<void(AppSettings&)> captureListColumns;
};

// The default text of a key whose default comes from the machine.
std::string machineDefaultText(PrefDefaultFrom from, const PreferenceContext& ctx);

struct LoadReport {
    // startup/atboot has never been stored: the start-with-Windows shortcut
    // must be created or removed to match settings.startup.atboot.
    bool atbootNeverStored = false;
    // conduit/outinst and conduit/outen were both 1 as stored, before a
    // portable start forced outen to 0: the calendar may still carry the
    // Outlook pairing that the start-up check must undo.
    bool outlookPairedAsStored = false;
};

// Reads every key of the table into settings, in table order, then applies
// the load rules (clamps, migrations, column-order check). Values already in
// settings serve as the defaults of the keys whose default is "current" (the
// colour scheme and the default fonts are put there first).
LoadReport LoadAllPreferences(PrefStore& store, AppSettings& settings,
                              const PreferenceContext& ctx);

// Writes every value of settings back (legacy keys are not written). The
// passwords go out protected; settings keeps them as plain text. False when
// the INI file could not be written.
bool SaveAllPreferences(PrefStore& store, AppSettings& settings, const PreferenceContext& ctx);

// Stored passwords for the e-mail set-up. key: "pass" (MAPI profile) or
// "smtppass". True when the stored password could not be read on this
// computer (protected for another computer or user, e.g. preferences on a
// portable drive): the field is empty and the set-up shows
// kPasswordEnterAgainNotice next to it.
bool passwordMustBeEnteredAgain(const AppSettings& settings, const std::string& key);
extern const char kPasswordEnterAgainNotice[];
// The user typed a password (possibly empty) for key: it replaces the stored
// one at the next save.
void passwordEntered(AppSettings& settings, const std::string& key, const std::string& plain);

// The column order the list falls back to: 0, 1, 2, 28, 3, 4, ... 27.
void defaultListOrder(int32_t order[kListColumns]);

}  // namespace tavrin
