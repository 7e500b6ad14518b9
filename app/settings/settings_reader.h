// Section/key reads for code that does not know AppSettings (the shared
// store and recurrence code reads through env().settings). Keys held in
// AppSettings answer from there, so a changed option counts at once; the
// others are read from the store.
#pragma once

#include "app_settings.h"
#include "common/env.h"
#include "pref_store.h"

namespace tavrin {

class PreferenceReader : public SettingsReader {
public:
    PreferenceReader(AppSettings& settings, PrefStore& store) : settings_(settings), store_(store) {}
    int32_t getInt(const std::string& section, const std::string& key,
                   int32_t defaultValue) const override;
    std::string getText(const std::string& section, const std::string& key,
                        const std::string& defaultValue) const override;

private:
    AppSettings& settings_;
    PrefStore& store_;
};

}  // namespace tavrin
