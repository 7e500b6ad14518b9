// The native zone database: the TZ variable and the compiled zoneinfo files,
// whose last line holds the zone's current rules as a POSIX TZ text.
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "app/ical/system_zone.h"

namespace tavrin::ical {

namespace {

// Uses TZDIR when it is set and non-empty, else the usual zoneinfo directory.
std::string zoneinfoDir() {
    const char* dir = std::getenv("TZDIR");
    return dir && *dir ? dir : "/usr/share/zoneinfo";
}

// Accepts only relative names of letters, digits, '/', '_', '-' and '+', at most 200 bytes,
// without "..", so the joined path cannot start at the root or climb out of the zoneinfo
// directory.
bool safeZoneName(const std::string& name) {
    if (name.empty() || name.size() > 200 || name[0] == '/') return false;
    if (name.find("..") != std::string::npos) return false;
    for (char ch : name) {
        if (!(std::isalnum(static_cast<unsigned char>(ch)) || ch == '/' || ch == '_' ||
              ch == '-' || ch == '+'))
            return false;
    }
    return true;
}

// The POSIX TZ footer of a TZif file (version 2 and later).
bool readTzFooter(const std::string& path, ZoneRule& rule) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (bytes.size() < 6 || bytes.compare(0, 4, "TZif") != 0 || bytes.back() != '\n') return false;
    // The footer is the text between the last two line feeds. Searching from size-2 skips the
    // final one, and the substr drops both, so "...\nEST5EDT,M3.2.0,M11.1.0\n" gives the rule text
    // alone.
    size_t start = bytes.rfind('\n', bytes.size() - 2);
    if (start == std::string::npos) return false;
    return parsePosixTz(bytes.substr(start + 1, bytes.size() - start - 2), rule);
}

class PosixSystemZones : public SystemZones {
public:
    // A leading ':' in TZ is dropped. An empty TZ reads /etc/timezone for the name and
    // /etc/localtime for the rules. Otherwise TZ is tried as a zoneinfo name, and failing that as
    // a POSIX rule text, in which case ianaName stays empty. windowsKey comes from ianaName
    // through the CLDR mapping.
    bool current(ZoneRule& rule, std::string& windowsKey, std::string& ianaName) override {
        const char* tz = std::getenv("TZ");
        std::string text = tz ? tz : "";
        if (!text.empty() && text[0] == ':') text.erase(0, 1);
        ianaName.clear();
        if (text.empty()) {
            std::ifstream name("/etc/timezone");
            std::getline(name, ianaName);
            if (!readTzFooter("/etc/localtime", rule)) return false;
        } else if (safeZoneName(text) && readTzFooter(zoneinfoDir() + "/" + text, rule)) {
            ianaName = text;
        } else if (!parsePosixTz(text, rule)) {
            return false;
        }
        windowsKey = windowsKeyFromIana(ianaName);
        return true;
    }

    // There are no Windows keys here: the key goes through the CLDR mapping to an IANA name and
    // that zone's file.
    bool byWindowsKey(const std::string& key, ZoneRule& rule) override {
        std::string iana = ianaFromWindowsKey(key);
        return !iana.empty() && byIanaName(iana, rule);
    }

    bool byIanaName(const std::string& name, ZoneRule& rule) override {
        return safeZoneName(name) && readTzFooter(zoneinfoDir() + "/" + name, rule);
    }

    // Zoneinfo has no display names, so this lookup always fails.
    bool byDisplayName(const std::string&, ZoneRule&) override { return false; }
};

}  // namespace

SystemZones& platformSystemZones() {
    static PosixSystemZones zones;
    return zones;
}

}  // namespace tavrin::ical
