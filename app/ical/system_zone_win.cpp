// The Windows zone database: the current zone from the system, other zones
// from the zone records under the registry's "Time Zones" key.
#include <windows.h>

#include <cctype>
#include <cstring>

#include "app/ical/system_zone.h"

namespace tavrin::ical {

namespace {

// Each subkey of this key under HKEY_LOCAL_MACHINE is one zone, named by its Windows key.
const wchar_t kZonesKey[] = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Time Zones";

// The registry's binary zone record.
struct RegTzi {
    // The layout must match the registry's TZI value byte for byte; readZoneKey rejects a value of
    // any other size.
    LONG Bias;
    LONG StandardBias;
    LONG DaylightBias;
    SYSTEMTIME StandardDate;
    SYSTEMTIME DaylightDate;
};

// Converts through the ANSI code page. The first call asks for the length including the
// terminator, so n <= 1 means empty or failed, and the final resize drops the terminator.
std::string narrow(const wchar_t* text) {
    int n = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1) return "";
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, -1, &out[0], n, nullptr, nullptr);
    out.resize(static_cast<size_t>(n - 1));
    return out;
}

// Mirrors narrow in the other direction, with the same length and terminator handling.
std::wstring widen(const std::string& text) {
    int n = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    if (n <= 1) return L"";
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, &out[0], n);
    out.resize(static_cast<size_t>(n - 1));
    return out;
}

// wMonth 0 means no transition. A non-zero wYear means a fixed date. Otherwise wDay is the week of
// the month (5 = last) and wDayOfWeek the weekday, which is the recurring form of Transition. The
// time becomes minutes, so 02:00 gives 120.
Transition fromSystemTime(const SYSTEMTIME& t) {
    Transition r;
    if (t.wMonth == 0) return r;
    r.month = t.wMonth;
    r.minute = t.wHour * 60 + t.wMinute;
    if (t.wYear != 0) {
        r.year = t.wYear;
        r.day = t.wDay;
    } else {
        r.week = t.wDay;
        r.weekday = t.wDayOfWeek;
    }
    return r;
}

// The biases are copied unchanged because the system records use the same rule, UTC = local +
// bias. The names are left empty for the caller to fill.
ZoneRule fromRecord(LONG bias, LONG standardBias, LONG daylightBias, const SYSTEMTIME& standardDate,
                    const SYSTEMTIME& daylightDate) {
    ZoneRule z;
    z.bias = bias;
    z.standardBias = standardBias;
    z.daylightBias = daylightBias;
    z.standardStart = fromSystemTime(standardDate);
    z.daylightStart = fromSystemTime(daylightDate);
    return z;
}

// The TZI value must be REG_BINARY of exactly the record's size. The Std and Dlt names are
// optional: when missing they stay empty and the call still succeeds.
bool readZoneKey(HKEY zone, ZoneRule& rule) {
    RegTzi tzi;
    DWORD size = sizeof tzi;
    DWORD type = 0;
    if (RegQueryValueExW(zone, L"TZI", nullptr, &type, reinterpret_cast<BYTE*>(&tzi), &size) !=
            ERROR_SUCCESS ||
        type != REG_BINARY || size != sizeof tzi)
        return false;
    rule = fromRecord(tzi.Bias, tzi.StandardBias, tzi.DaylightBias, tzi.StandardDate,
                      tzi.DaylightDate);
    wchar_t name[128];
    // One wchar_t is held back and the buffer is zeroed first, so the name ends with a terminator
    // even when the stored value has none.
    size = sizeof name - sizeof(wchar_t);
    std::memset(name, 0, sizeof name);
    if (RegQueryValueExW(zone, L"Std", nullptr, nullptr, reinterpret_cast<BYTE*>(name), &size) ==
        ERROR_SUCCESS)
        rule.standardName = narrow(name);
    size = sizeof name - sizeof(wchar_t);
    std::memset(name, 0, sizeof name);
    if (RegQueryValueExW(zone, L"Dlt", nullptr, nullptr, reinterpret_cast<BYTE*>(name), &size) ==
        ERROR_SUCCESS)
        rule.daylightName = narrow(name);
    return true;
}

// Compares byte by byte with tolower in the current C locale, after a length check.
bool equalNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

class WinSystemZones : public SystemZones {
public:
    // The dynamic query also supplies the key name. The older fallback gives neither key nor
    // names, so windowsKey, ianaName and both names stay empty in that case.
    bool current(ZoneRule& rule, std::string& windowsKey, std::string& ianaName) override {
        DYNAMIC_TIME_ZONE_INFORMATION d;
        std::memset(&d, 0, sizeof d);
        if (GetDynamicTimeZoneInformation(&d) == TIME_ZONE_ID_INVALID) {
            TIME_ZONE_INFORMATION t;
            if (GetTimeZoneInformation(&t) == TIME_ZONE_ID_INVALID) return false;
            rule = fromRecord(t.Bias, t.StandardBias, t.DaylightBias, t.StandardDate,
                              t.DaylightDate);
            windowsKey.clear();
        } else {
            rule = fromRecord(d.Bias, d.StandardBias, d.DaylightBias, d.StandardDate,
                              d.DaylightDate);
            rule.standardName = narrow(d.StandardName);
            rule.daylightName = narrow(d.DaylightName);
            windowsKey = narrow(d.TimeZoneKeyName);
        }
        ianaName = ianaFromWindowsKey(windowsKey);
        return true;
    }

    bool byWindowsKey(const std::string& key, ZoneRule& rule) override {
        // A backslash would let the key name a deeper registry path, so such keys are rejected
        // along with empty ones.
        if (key.empty() || key.find('\\') != std::string::npos) return false;
        std::wstring path = std::wstring(kZonesKey) + L"\\" + widen(key);
        HKEY zone;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &zone) != ERROR_SUCCESS)
            return false;
        bool ok = readZoneKey(zone, rule);
        RegCloseKey(zone);
        return ok;
    }

    bool byIanaName(const std::string& name, ZoneRule& rule) override {
        std::string key = windowsKeyFromIana(name);
        return !key.empty() && byWindowsKey(key, rule);
    }

    // Enumerates the zone subkeys and compares the part of each Display value after its first ") "
    // with text. For example, "(UTC+02:00) Example" is compared as "Example".
    bool byDisplayName(const std::string& text, ZoneRule& rule) override {
        HKEY zones;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kZonesKey, 0, KEY_READ, &zones) != ERROR_SUCCESS)
            return false;
        bool found = false;
        wchar_t sub[256];
        // The loop ends at the first zone read successfully or when enumeration fails at the end
        // of the list. Subkeys that cannot be opened are skipped, and a matching zone whose TZI
        // cannot be read leaves found false, so the search goes on.
        for (DWORD i = 0; !found; ++i) {
            // This is a count of characters and leaves room for the terminator in the
            // 256-character buffer.
            DWORD len = 255;
            if (RegEnumKeyExW(zones, i, sub, &len, nullptr, nullptr, nullptr, nullptr) !=
                ERROR_SUCCESS)
                break;
            HKEY zone;
            if (RegOpenKeyExW(zones, sub, 0, KEY_READ, &zone) != ERROR_SUCCESS) continue;
            wchar_t display[256];
            std::memset(display, 0, sizeof display);
            DWORD size = sizeof display - sizeof(wchar_t);
            if (RegQueryValueExW(zone, L"Display", nullptr, nullptr,
                                 reinterpret_cast<BYTE*>(display), &size) == ERROR_SUCCESS) {
                std::string shown = narrow(display);
                size_t cut = shown.find(") ");
                if (cut != std::string::npos && equalNoCase(shown.substr(cut + 2), text))
                    found = readZoneKey(zone, rule);
            }
            RegCloseKey(zone);
        }
        RegCloseKey(zones);
        return found;
    }
};

}  // namespace

// One static instance serves every caller.
SystemZones& platformSystemZones() {
    static WinSystemZones zones;
    return zones;
}

}  // namespace tavrin::ical
