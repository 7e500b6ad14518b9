// A stand-in for the Gmail authorization helper, for tests only (never
// shipped). Started as "GSMTP.exe 975 <From>" in the folder where the token
// files belong, it appends "args=<arg1>|<arg2>|... cwd=<folder>" to the file
// TAVRIN_GSMTP_LOG names, waits TAVRIN_GSMTP_DELAY_MS milliseconds, and ends
// with the code in TAVRIN_GSMTP_EXIT (default 0). With 0 it writes the token
// store for the From address and "SASLtoken.txt" ("1", "1", then the token
// from TAVRIN_GSMTP_TOKEN, default "standin-token").
#include <windows.h>

#include <cstdlib>
#include <string>

namespace {

std::string env(const char* name) {
    char value[1024] = {};
    DWORD n = GetEnvironmentVariableA(name, value, sizeof value);
    return n > 0 && n < sizeof value ? std::string(value) : std::string();
}

void write(const std::string& path, const std::string& text, bool append) {
    HANDLE f = CreateFileA(path.c_str(), append ? FILE_APPEND_DATA : GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           append ? OPEN_ALWAYS : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(f, text.data(), DWORD(text.size()), &written, nullptr);
    CloseHandle(f);
}

}  // namespace

int main(int argc, char** argv) {
    char cwd[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, cwd);
    std::string line = "args=";
    for (int i = 1; i < argc; ++i) line += (i > 1 ? "|" : "") + std::string(argv[i]);
    line += std::string(" cwd=") + cwd + "\n";
    std::string log = env("TAVRIN_GSMTP_LOG");
    if (!log.empty()) write(log, line, true);
    Sleep(DWORD(std::atoi(env("TAVRIN_GSMTP_DELAY_MS").c_str())));
    int code = std::atoi(env("TAVRIN_GSMTP_EXIT").c_str());
    if (code == 0 && argc >= 3) {
        std::string token = env("TAVRIN_GSMTP_TOKEN");
        if (token.empty()) token = "standin-token";
        write(std::string(cwd) + "\\Google.Apis.Auth.OAuth2.Responses.TokenResponse-" + argv[2], "{}", false);
        write(std::string(cwd) + "\\SASLtoken.txt", "1\r\n1\r\n" + token + "\r\n", false);
    }
    return code;
}
