/*
 * Implements the shared test fakes: a stopped clock that derives UTC from its local time and an
 * offset, a prompt answered from queued scripts, settings looked up by "section/key", the real
 * file system with one chosen call made to fail, and a per-test temporary folder. TestEnv's
 * constructor points the global env() at its own members, so every fake takes effect as soon as it
 * is built. The same constructor resets the busy state and clears the four optional hook pointers,
 * so none of them holds a value set before this environment was built.
 */
#include "support/test_env.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace tavrin::test {

// Works in whole minutes: the offset is added, then the day is found by floor division so a
// negative total still lands on the previous day. For example minutes = -1 gives day (-1 - 1439) /
// 1440 = -1 and rest 1439, which is 23:59; the seconds pass through unchanged.
DateTime FakeClock::utcNow() const {
    Date d = local.date;
    int64_t minutes = dayNumber(d) * 1440 + local.hour * 60 + local.minute + utcOffsetMinutes;
    int64_t day = minutes >= 0 ? minutes / 1440 : (minutes - 1439) / 1440;
    int64_t rest = minutes - day * 1440;
    return DateTime{dateFromDayNumber(day), int32_t(rest / 60), int32_t(rest % 60), local.second};
}

// Every text is recorded, scripted or not. Queued answers are used first, in order; once the queue
// is empty, Ok and OkCancel boxes get Ok and any other button set gets Yes.
PromptAnswer ScriptedPrompt::show(const std::string& text, PromptButtons buttons, PromptIcon) {
    shown.push_back(text);
    if (!answers.empty()) {
        PromptAnswer a = answers.front();
        answers.pop_front();
        return a;
    }
    return buttons == PromptButtons::Ok || buttons == PromptButtons::OkCancel ? PromptAnswer::Ok
                                                                             : PromptAnswer::Yes;
}

// Every call is counted, even when nothing is queued. An empty queue or the "\x18" entry returns
// false and leaves password untouched.
bool ScriptedPrompt::askPassword(const std::string&, bool, std::string& password) {
    ++passwordAsks;
    if (passwords.empty()) return false;
    std::string p = passwords.front();
    passwords.pop_front();
    if (p == "\x18") return false;
    password = p;
    return true;
}

bool ScriptedPrompt::sawText(const std::string& text) const {
    for (const auto& s : shown)
        if (s == text) return true;
    return false;
}

// The section and key are joined with "/" to match the map's keys; a missing entry yields the
// caller's default.
int32_t MapSettings::getInt(const std::string& section, const std::string& key,
                            int32_t defaultValue) const {
    auto it = ints.find(section + "/" + key);
    return it == ints.end() ? defaultValue : it->second;
}

std::string MapSettings::getText(const std::string& section, const std::string& key,
                                 const std::string& defaultValue) const {
    auto it = texts.find(section + "/" + key);
    return it == texts.end() ? defaultValue : it->second;
}

// fails() runs before the real call, so the failing call never reaches the disk and the file stays
// as it was; exists and isReadOnly are not counted.
FileSystem::ReadResult FaultyFileSystem::readAll(const std::string& path, std::vector<uint8_t>& out) {
    if (fails()) return ReadResult::Error;
    return realFileSystem().readAll(path, out);
}
std::unique_ptr<FileReader> FaultyFileSystem::openForReading(const std::string& path,
                                                             ReadResult& result) {
    if (fails()) {
        result = ReadResult::Error;
        return nullptr;
    }
    return realFileSystem().openForReading(path, result);
}
bool FaultyFileSystem::writeAtomic(const std::string& path, const uint8_t* data, size_t size,
                                   bool* openFailed) {
    // Cleared before the fault check, so an injected failure reports false with openFailed still
    // false.
    if (openFailed) *openFailed = false;
    if (fails()) return false;
    return realFileSystem().writeAtomic(path, data, size, openFailed);
}
bool FaultyFileSystem::exists(const std::string& path) { return realFileSystem().exists(path); }
bool FaultyFileSystem::isReadOnly(const std::string& path) {
    return realFileSystem().isReadOnly(path);
}
bool FaultyFileSystem::copyFile(const std::string& src, const std::string& dst, bool failIfExists) {
    if (fails()) return false;
    return realFileSystem().copyFile(src, dst, failIfExists);
}
bool FaultyFileSystem::remove(const std::string& path) {
    if (fails()) return false;
    return realFileSystem().remove(path);
}

// The process id and a process-wide atomic counter keep folder names distinct, both between
// TempDirs in one process and between processes; remove_all first clears any earlier folder that
// had the same name.
TempDir::TempDir() {
    static std::atomic<int> counter{0};
    std::filesystem::path base = std::filesystem::temp_directory_path();
    path_ = (base / ("tavrin-test-" + std::to_string(getpid()) + "-" +
                     std::to_string(counter++))).string();
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
    std::error_code ec;
    // Owner permissions are added before removal so that a test that made the folder read-only
    // does not block the cleanup; the error_code overloads keep the destructor from throwing.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
}

// A file that cannot be opened yields an empty vector with no error reported.
std::vector<uint8_t> readFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

TestEnv::TestEnv() {
    env().clock = &clock;
    env().prompt = &prompt;
    env().settings = &settings;
    env().fs = &fs;
    env().busy = BusyState{};
    env().logGoogleDelete = nullptr;
    env().logGoogleDeletes = nullptr;
    env().discardGoogleIdentities = nullptr;
    env().calendarWritten = nullptr;
}

}  // namespace tavrin::test
