// A synchronising program for the tests: loads the notifier library given as
// the first argument and calls HS_Notify(code, 1) for every further argument,
// in order, then ends at once. Its exit code is the last call's result (or
// 100 + n when the library or the export could not be found). Ending after
// "the sync starts" without an end notice plays a sync peer that died.
#include <windows.h>

#include <cstdlib>

int main(int argc, char** argv) {
    if (argc < 2) return 100;
    HMODULE notifier = LoadLibraryA(argv[1]);
    if (!notifier) return 101;
    using Notify = int (*)(int, int);
    auto notify = reinterpret_cast<Notify>(
        reinterpret_cast<void*>(GetProcAddress(notifier, "HS_Notify")));
    if (!notify) return 102;
    int result = 1;
    for (int i = 2; i < argc; ++i) result = notify(std::atoi(argv[i]), 1);
    return result;
}
