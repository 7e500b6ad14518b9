// Program entry and the main window of Tavrin.
#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

#include <string>

#include "app/settings/portable_mode.h"
#include "app/settings/preferences.h"
#include "app/settings/settings_reader.h"
#include "app/shell/logic/startup_args.h"
#include "app/store/calendar_cipher.h"
#include "common/calendar_file.h"
#include "common/env.h"
#include "common/event_table.h"
#include "win_prompt_win.h"

namespace tavrin {

namespace {

const char kClassName[] = "Tavrin";

struct Program {
    WinPrompt prompt;
    StartupArgs args;
    std::string programFolder;
    std::string documentsFolder;
    std::string dataFolder;
    bool portableMode = false;
    PreferenceContext preferences;
    std::string calendarFilePath;
    EventTable table;
    HWND mainWindow = nullptr;
};

Program* g_program = nullptr;

std::string withBackslash(std::string folder) {
    if (!folder.empty() && folder.back() != '\\') folder += '\\';
    return folder;
}

bool settleFolders(Program& p) {
    char documents[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathA(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, documents))) {
        showMessage("ERROR: Unable to find Personal Documents folder", PromptButtons::Ok,
                    PromptIcon::Warning);
        return false;
    }
    p.documentsFolder = withBackslash(documents);
    char appData[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, appData))) {
        showMessage("ERROR: Unable to locate Application Data folder", PromptButtons::Ok,
                    PromptIcon::Warning);
        return false;
    }
    p.dataFolder = withBackslash(appData) + "Tavrin\\";
    if (!CreateDirectoryA(p.dataFolder.c_str(), nullptr) &&
        GetLastError() != ERROR_ALREADY_EXISTS) {
        showMessage("ERROR: Unable to create data folder.", PromptButtons::Ok, PromptIcon::Warning);
        return false;
    }
    CreateDirectoryA((p.dataFolder + "DelLogs").c_str(), nullptr);
    if (p.portableMode)
        p.calendarFilePath = p.programFolder + "mydata.bdy";
    else if (p.args.calendarPathGiven)
        p.calendarFilePath = p.args.calendarPath;
    else
        p.calendarFilePath =
            (appSettings().startup.use3xpath ? p.programFolder : p.dataFolder) + "mydata.bdy";
    return true;
}

void loadPreferences(Program& p) {
    PreferenceContext& ctx = p.preferences;
    ctx.buttonFaceColor = int32_t(GetSysColor(COLOR_BTNFACE));
    ctx.windowTextColor = int32_t(GetSysColor(COLOR_WINDOWTEXT));
    ctx.windowColor = int32_t(GetSysColor(COLOR_WINDOW));
    char windows[MAX_PATH] = {};
    GetWindowsDirectoryA(windows, MAX_PATH);
    ctx.windowsFolder = windows;
    ctx.mediaFolderExists =
        GetFileAttributesA((ctx.windowsFolder + "\\Media").c_str()) != INVALID_FILE_ATTRIBUTES;
    ctx.programFolder = p.programFolder;
    ctx.documentsFolder = p.documentsFolder;
    LoadAllPreferences(prefStore(), appSettings(), ctx);
    static PreferenceReader reader(appSettings(), prefStore());
    env().settings = &reader;
}

// The creation handler: data folder, calendar path, calendar load. False
// aborts the creation and the program ends.
bool createMainWindowContents(HWND hwnd) {
    Program& p = *g_program;
    p.mainWindow = hwnd;
    if (!settleFolders(p)) return false;
    loadPreferences(p);
    prefStore().WritePrefString("startup", "current_data_path", p.calendarFilePath);
    if (!loadCalendar(p.table, p.calendarFilePath, false)) return false;
    sortEventTable(p.table);
    return true;
}

void paintMainWindow(HWND hwnd) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT client;
    GetClientRect(hwnd, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    SetBkMode(dc, TRANSPARENT);
    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    const Program& p = *g_program;
    std::string text = std::to_string(p.table.count()) + " events\n" + p.calendarFilePath;
    InflateRect(&client, -12, -12);
    DrawTextA(dc, text.c_str(), -1, &client, DT_LEFT | DT_TOP | DT_NOPREFIX);
    SelectObject(dc, oldFont);
    EndPaint(hwnd, &ps);
}

LRESULT CALLBACK mainWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        return createMainWindowContents(hwnd) ? 0 : -1;
    case WM_PAINT:
        paintMainWindow(hwnd);
        return 0;
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_DESTROY:
        SaveAllPreferences(prefStore(), appSettings(), g_program->preferences);
        g_program->mainWindow = nullptr;
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

}  // namespace

int startProgram(const std::string& commandLine, int showCommand) {
    Program program;
    g_program = &program;
    env().prompt = &program.prompt;

    char modulePath[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, modulePath, MAX_PATH);
    std::string exePath = modulePath;
    size_t slash = exePath.find_last_of('\\');
    if (slash == std::string::npos)
        showMessage("GetModuleFileName failed", PromptButtons::Ok, PromptIcon::Warning);
    else
        program.programFolder = exePath.substr(0, slash + 1);

    std::string ini = portableIniPath(program.programFolder);
    program.portableMode = !program.programFolder.empty() && detectPortableMode(ini);
    configurePrefStore(prefStore(), makeRegistryBackend(), ini, program.portableMode);
    setBodyCipher(&calendarCipher());

    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
        showMessage("Error initializing COM", PromptButtons::Ok, PromptIcon::Error);
        return 0;
    }
    bool outlookSyncActive = prefStore().ReadPrefInt("conduit", "outinst", 0) == 1 &&
                             prefStore().ReadPrefInt("conduit", "outen", 1) == 1;
    program.args = parseStartupCommandLine(commandLine, outlookSyncActive, program.portableMode);

    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES | ICC_DATE_CLASSES | ICC_TAB_CLASSES};
    InitCommonControlsEx(&icc);

    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_OWNDC | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = mainWindowProc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(101));
    if (!wc.hIcon) wc.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kClassName;
    RegisterClassExA(&wc);

    HWND hwnd = CreateWindowExA(0, kClassName, "Tavrin", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                CW_USEDEFAULT, 640, 480, nullptr, nullptr, instance, nullptr);
    if (!hwnd) {
        CoUninitialize();
        return 1;
    }
    program.prompt.owner = hwnd;
    if (program.args.quitAfterStartup) {
        // Started to check once and leave: the window stays hidden.
        PostMessageA(hwnd, WM_CLOSE, 0, 0);
    } else {
        ShowWindow(hwnd, showCommand);
        UpdateWindow(hwnd);
    }

    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    env().prompt = nullptr;
    g_program = nullptr;
    CoUninitialize();
    return int(msg.wParam);
}

}  // namespace tavrin

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int showCommand) {
    return tavrin::startProgram(GetCommandLineA(), showCommand);
}
