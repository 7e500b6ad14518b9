// A stand-in task program for the tests: it records that it ran and with
// which arguments, then ends. Each run appends one line to the file named by
// TAVRIN_TEST_TASK_LOG: the arguments after the program's name, separated by
// "|". It is never shipped.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    char log[MAX_PATH] = {};
    if (!GetEnvironmentVariableA("TAVRIN_TEST_TASK_LOG", log, sizeof log)) return 2;
    int count = 0;
    LPWSTR* args = CommandLineToArgvW(GetCommandLineW(), &count);
    std::string line = "ran";
    for (int i = 1; args && i < count; ++i) {
        char text[1024] = {};
        WideCharToMultiByte(CP_UTF8, 0, args[i], -1, text, sizeof text, nullptr, nullptr);
        line += "|";
        line += text;
    }
    if (args) LocalFree(args);
    FILE* f = std::fopen(log, "ab");
    if (!f) return 1;
    std::fprintf(f, "%s\n", line.c_str());
    std::fclose(f);
    return 0;
}
