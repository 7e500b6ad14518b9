// tvnotif.dll: a synchronising program calls HS_Notify around its run; a
// running Tavrin closes its editors, refuses changes during the run and
// reloads the calendar afterwards. Without a running, answering Tavrin every
// call answers 1 and the sync goes ahead.
#include <windows.h>

#include "common/sync_notice.h"

namespace {

constexpr char kTavrinMutex[] = "TavrinPrevent2InstanceMutex";
constexpr char kTavrinClass[] = "Tavrin";
// A hung Tavrin must never freeze the caller (Outlook's user-interface thread).
constexpr UINT kPingTimeoutMs = 5000;

// Held by the caller's thread from "the sync starts" to its end notice. Tavrin
// watches it: abandoned means the caller died during its run.
HANDLE g_peerMarker = nullptr;

HWND findTavrin() {
    HANDLE mutex = CreateMutexA(nullptr, TRUE, kTavrinMutex);
    bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
    HWND window = nullptr;
    if (existed) window = FindWindowA(kTavrinClass, nullptr);
    if (mutex) {
        if (!existed) ReleaseMutex(mutex);
        CloseHandle(mutex);
    }
    return window;
}

void takePeerMarker() {
    if (g_peerMarker) return;
    g_peerMarker = CreateMutexA(nullptr, TRUE, tavrin::kSyncPeerMarkerName);
}

void dropPeerMarker() {
    if (!g_peerMarker) return;
    ReleaseMutex(g_peerMarker);
    CloseHandle(g_peerMarker);
    g_peerMarker = nullptr;
}

}  // namespace

extern "C" __declspec(dllexport) int HS_Notify(int code, int lParam) {
    std::optional<uint32_t> message = tavrin::notifierMessage(code);
    if (!message) return 1;
    HWND tavrin = findTavrin();
    if (!tavrin) return 1;
    DWORD_PTR pong = 0;
    if (!SendMessageTimeoutA(tavrin, tavrin::kSyncNoticeMessage, tavrin::sync_notice::kPing, 0,
                             SMTO_ABORTIFHUNG | SMTO_BLOCK, kPingTimeoutMs, &pong) ||
        pong != tavrin::kSyncNoticeMessage)
        return 1;
    if (code == 1) takePeerMarker();
    LRESULT reply = SendMessageA(tavrin, tavrin::kSyncNoticeMessage, WPARAM(*message), LPARAM(lParam));
    int32_t result = tavrin::notifierResult(code, reply);
    // The run ended, or never started.
    if (code == 2 || code == 3 || (code == 1 && result == 0)) dropPeerMarker();
    return result;
}

extern "C" __declspec(dllexport) int GetNotifierVersion() { return 0; }

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
