// The start-with-Windows shortcut "Tavrin.lnk" in the user's Startup folder.
#include "startup_shortcut_win.h"

#include <objidl.h>
#include <shlguid.h>
#include <shlobj.h>

#include <string>

namespace tavrin {

namespace {

// Converts with the ANSI code page. The first call returns the length including the terminator,
// because the length argument is -1. The buffer gets at least one character, so &out[0] is valid
// even when n is 0, and the resize drops the terminator. For example, "C:\a" gives n = 5 and a
// result of 4 characters; a failed conversion gives an empty string.
std::wstring widen(const std::string& text) {
    int n = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    std::wstring out(size_t(n > 0 ? n : 1), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, &out[0], n);
    out.resize(out.size() - 1);
    return out;
}

}  // namespace

std::string startupShortcutPath() {
    char folder[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathA(nullptr, CSIDL_STARTUP, nullptr, SHGFP_TYPE_CURRENT, folder)))
        return "";
    return std::string(folder) + "\\Tavrin.lnk";
}

// With atBoot off, the link file is deleted and true is returned whether or not it existed.
// Otherwise the target, description and arguments are written into a shell link, which is saved at
// the path. False only when the path is unknown, the link object cannot be made, IPersistFile is
// unavailable or the save fails.
bool UpdateStartWithWindowsShortcut(bool atBoot, bool quitAfterBoot) {
    std::string path = startupShortcutPath();
    if (path.empty()) return false;
    if (!atBoot) {
        DeleteFileA(path.c_str());
        return true;
    }
    char exe[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    IShellLinkA* link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                reinterpret_cast<void**>(&link))))
        return false;
    IPersistFile* file = nullptr;
    bool ok = SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)));
    std::wstring widePath = widen(path);
    // Loading is tried only when a file is already there; otherwise the settings go into a fresh,
    // empty link.
    if (ok && GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES &&
        SUCCEEDED(file->Load(widePath.c_str(), STGM_READ)))
        link->Resolve(nullptr, SLR_NO_UI);   // an existing link is brought up to date
    if (ok) {
        link->SetPath(exe);
        link->SetDescription("Tavrin");
        link->SetArguments(quitAfterBoot ? "/quit" : "");
        // Only the save's result decides the outcome; the results of the setters are not checked.
        ok = SUCCEEDED(file->Save(widePath.c_str(), TRUE));
    }
    // file stays null when QueryInterface failed, so then only the link is released.
    if (file) file->Release();
    link->Release();
    return ok;
}

}  // namespace tavrin
