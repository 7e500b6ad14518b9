// Compares two AppSettings key by key through the key table (native and Wine
// settings tests share it).
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/settings/app_settings.h"
#include "app/settings/pref_table.h"

namespace tavrin::test {

inline void expectSameSettings(AppSettings& a, AppSettings& b) {
    for (const PrefKey& k : prefKeys()) {
        if (k.has(kPrefLegacy) || k.has(kPrefDirect) || k.has(kPrefWriteOnly)) continue;
        std::string id = std::string(k.section()) + "/" + k.name;
        if (int32_t* v = k.intField(a)) {
            EXPECT_EQ(*v, *k.intField(b)) << id;
        } else if (std::string* t = k.textField(a)) {
            EXPECT_EQ(*t, *k.textField(b)) << id;
        } else if (uint8_t* blk = k.blockField(a)) {
            EXPECT_EQ(0, std::memcmp(blk, k.blockField(b), k.entry->size)) << id;
        }
    }
    EXPECT_EQ(a.subscriptions.count, b.subscriptions.count);
    EXPECT_EQ(a.subscriptions.data, b.subscriptions.data);
}

}  // namespace tavrin::test
