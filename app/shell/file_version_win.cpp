/*
 * Reads a file's version resource. executableFileVersion takes the running program's path from its
 * module and hands it to fileVersion, which loads the whole version block, takes the major and
 * minor numbers from the fixed part and copies the Comments string of the first translation the
 * resource lists. The output arguments are written only as far as each step succeeds.
 */
#include "file_version_win.h"

#include <windows.h>

#include <cstdio>
#include <vector>

namespace tavrin {

bool executableFileVersion(int& major, int& minor, std::string& comments) {
    char path[MAX_PATH + 1] = {};
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    // A length of MAX_PATH means the path was cut short, which also fails.
    if (length == 0 || length >= MAX_PATH) return false;
    return fileVersion(path, major, minor, comments);
}

bool fileVersion(const std::string& path, int& major, int& minor, std::string& comments) {
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
    if (size == 0) return false;
    std::vector<char> block(size);
    if (!GetFileVersionInfoA(path.c_str(), 0, size, block.data())) return false;

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT fixedSize = 0;
    // The root block "\\" is the fixed part; a missing or short one fails the whole call.
    if (!VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &fixedSize) ||
        !fixed || fixedSize < sizeof(VS_FIXEDFILEINFO))
        return false;
    major = int(HIWORD(fixed->dwFileVersionMS));
    minor = int(LOWORD(fixed->dwFileVersionMS));

    // The strings of the first language the resource names.
    comments.clear();
    struct Translation {
        WORD language;
        WORD codePage;
    };
    Translation* translations = nullptr;
    UINT translationSize = 0;
    if (VerQueryValueA(block.data(), "\\VarFileInfo\\Translation",
                       reinterpret_cast<void**>(&translations), &translationSize) &&
        translations && translationSize >= sizeof(Translation)) {
        char key[64];
        // The key is the translation's language and code page, four hex digits each.
        std::snprintf(key, sizeof key, "\\StringFileInfo\\%04x%04x\\Comments",
                      unsigned(translations[0].language), unsigned(translations[0].codePage));
        char* text = nullptr;
        UINT textLength = 0;
        if (VerQueryValueA(block.data(), key, reinterpret_cast<void**>(&text), &textLength) && text)
            comments.assign(text, strnlen(text, textLength));
    }
    // The version numbers alone make success; comments may stay empty.
    return true;
}

}  // namespace tavrin
