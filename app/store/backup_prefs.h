// Connects backupHost()'s preference writes to the application's settings: a
// key that AppSettings holds is changed there (so the settings reader and the
// save at exit see it) and every key is written to the store at once (the
// Outlook add-in and engine read startup/movedoldfiles from it too).
//
// Header-only on purpose: the store library does not link the settings
// library; the program, which links both, includes this where it fills
// backupHost().
#pragma once

#include "app/settings/app_settings.h"
#include "app/settings/pref_store.h"
#include "app/settings/pref_table.h"
#include "app/store/backups.h"

namespace tavrin {

inline void writeBackupPrefInt(AppSettings& settings, PrefStore& store, const std::string& section,
                               const std::string& key, int32_t value) {
    if (const PrefKey* k = findPrefKey(section, key))
        if (!k->has(kPrefDirect))
            if (int32_t* field = k->intField(settings)) *field = value;
    store.WritePrefInt(section, key, value);
}

inline void writeBackupPrefText(AppSettings& settings, PrefStore& store,
                                const std::string& section, const std::string& key,
                                const std::string& value) {
    if (const PrefKey* k = findPrefKey(section, key))
        if (!k->has(kPrefDirect))
            if (std::string* field = k->textField(settings)) *field = value;
    store.WritePrefString(section, key, value);
}

// Installs the writers over appSettings() and prefStore().
inline void connectBackupPrefs(BackupHost& host) {
    host.writeInt = [](const std::string& section, const std::string& key, int32_t value) {
        writeBackupPrefInt(appSettings(), prefStore(), section, key, value);
    };
    host.writeText = [](const std::string& section, const std::string& key,
                        const std::string& value) {
        writeBackupPrefText(appSettings(), prefStore(), section, key, value);
    };
}

}  // namespace tavrin
