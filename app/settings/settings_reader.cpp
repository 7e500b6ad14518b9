/*
 * Answers section/key reads from AppSettings when the key table holds the key there, converting
 * between number and text as needed. All other keys go to the preference store, with the caller's
 * default passed through.
 */
#include "settings_reader.h"

#include "pref_table.h"

namespace tavrin {

namespace {
// Keys whose value lives in AppSettings.
const PrefKey* heldKey(const std::string& section, const std::string& key) {
    const PrefKey* k = findPrefKey(section, key);
    // Unknown keys and keys flagged direct, legacy or write-only count as not held, so reads of
    // them fall through to the store.
    if (!k || k->has(kPrefDirect) || k->has(kPrefLegacy) || k->has(kPrefWriteOnly)) return nullptr;
    return k;
}
}  // namespace

int32_t PreferenceReader::getInt(const std::string& section, const std::string& key,
                                 int32_t defaultValue) const {
    if (const PrefKey* k = heldKey(section, key)) {
        if (int32_t* v = k->intField(settings_)) return *v;
        if (std::string* t = k->textField(settings_)) {
            int32_t v;
            // A text field answers an integer read only when parseLeadingInt succeeds; otherwise
            // the caller's default comes back.
            return parseLeadingInt(*t, v) ? v : defaultValue;
        }
        return defaultValue;
    }
    return store_.ReadPrefInt(section, key, defaultValue);
}

std::string PreferenceReader::getText(const std::string& section, const std::string& key,
                                      const std::string& defaultValue) const {
    if (const PrefKey* k = heldKey(section, key)) {
        if (std::string* t = k->textField(settings_)) return *t;
        if (int32_t* v = k->intField(settings_)) return std::to_string(*v);
        return defaultValue;
    }
    std::string value;
    // Any return other than 1 from ReadPrefString gives the default, even if value was touched.
    if (store_.ReadPrefString(section, key, value, defaultValue, 4096) == 1) return value;
    return defaultValue;
}

}  // namespace tavrin
