// A stand-in sound recorder for the tests (never shipped). Started as
// "<recorder> /new <clip path>", it appends one line to the file named by
// TAVRIN_TEST_RECORDER_LOG: its own program path, then each argument,
// separated by "|". It opens a window titled "<clip file name> - Sound
// Recorder" and, unless TAVRIN_TEST_RECORDER_SAVE is "0", writes a short
// silent WAV file (8 kHz, 8 bit, mono, 0.1 s) at the clip path, as a user who
// records and saves. It ends when its window is closed.
#include <windows.h>
#include <shellapi.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string utf8(const wchar_t* w) {
    char text[2048] = {};
    WideCharToMultiByte(CP_UTF8, 0, w, -1, text, sizeof text, nullptr, nullptr);
    return text;
}

std::string env(const char* name) {
    char buf[1024] = {};
    DWORD n = GetEnvironmentVariableA(name, buf, sizeof buf);
    return n && n < sizeof buf ? std::string(buf, n) : std::string();
}

void put32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
void put16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

bool writeWav(const std::wstring& path) {
    const uint32_t samples = 800;
    std::vector<uint8_t> b;
    for (char c : std::string("RIFF")) b.push_back(uint8_t(c));
    put32(b, 36 + samples);
    for (char c : std::string("WAVEfmt ")) b.push_back(uint8_t(c));
    put32(b, 16);
    put16(b, 1);      // PCM
    put16(b, 1);      // mono
    put32(b, 8000);   // samples per second
    put32(b, 8000);   // bytes per second
    put16(b, 1);      // block align
    put16(b, 8);      // bits per sample
    for (char c : std::string("data")) b.push_back(uint8_t(c));
    put32(b, samples);
    b.insert(b.end(), samples, 0x80);   // silence
    FILE* f = _wfopen(path.c_str(), L"wb");
    if (!f) return false;
    bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
    return std::fclose(f) == 0 && ok;
}

LRESULT CALLBACK windowProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(w, msg, wp, lp);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    int count = 0;
    LPWSTR* args = CommandLineToArgvW(GetCommandLineW(), &count);
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::string line = utf8(self);
    std::wstring clip;
    for (int i = 1; args && i < count; ++i) {
        line += "|" + utf8(args[i]);
        if (i == 2 && std::wstring(args[1]) == L"/new") clip = args[2];
    }
    if (args) LocalFree(args);
    std::string log = env("TAVRIN_TEST_RECORDER_LOG");
    if (!log.empty()) {
        if (FILE* f = std::fopen(log.c_str(), "ab")) {
            std::fprintf(f, "%s\n", line.c_str());
            std::fclose(f);
        }
    }
    std::wstring name = clip.substr(clip.find_last_of(L"\\/") == std::wstring::npos ? 0 : clip.find_last_of(L"\\/") + 1);
    if (!clip.empty() && env("TAVRIN_TEST_RECORDER_SAVE") != "0") writeWav(clip);

    WNDCLASSW wc{};
    wc.lpfnWndProc = windowProc;
    wc.hInstance = instance;
    wc.lpszClassName = L"TavrinTestSoundRecorder";
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    RegisterClassW(&wc);
    std::wstring title = (name.empty() ? std::wstring(L"Sound") : name) + L" - Sound Recorder";
    HWND w = CreateWindowW(wc.lpszClassName, title.c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 300, 140,
                           nullptr, nullptr, instance, nullptr);
    if (!w) return 1;
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}
