// Fakes for the platform seams, shared by the native tests.
#pragma once

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "common/env.h"

namespace tavrin::test {

// A clock that stands still at a set local time; UTC is local + utcOffsetMinutes.
class FakeClock : public Clock {
public:
    DateTime local{{6, 15, 2024}, 10, 30, 0};
    int utcOffsetMinutes = 240;   // local is UTC-4 unless a test says otherwise
    DateTime localNow() const override { return local; }
    DateTime utcNow() const override;
    void set(int month, int day, int year, int hour = 0, int minute = 0) {
        local = DateTime{{month, day, year}, hour, minute, 0};
    }
};

// Answers message boxes from a script and records every text shown. An empty
// script answers the first button; askPassword takes answers from passwords.
class ScriptedPrompt : public Prompt {
public:
    std::deque<PromptAnswer> answers;
    std::vector<std::string> shown;
    std::deque<std::string> passwords;   // "\x18" = the user cancels
    int passwordAsks = 0;
    PromptAnswer show(const std::string& text, PromptButtons buttons, PromptIcon icon) override;
    bool askPassword(const std::string& fileName, bool retry, std::string& password) override;
    bool sawText(const std::string& text) const;
};

class MapSettings : public SettingsReader {
public:
    std::map<std::string, int32_t> ints;        // "section/key" -> value
    std::map<std::string, std::string> texts;
    int32_t getInt(const std::string& section, const std::string& key,
                   int32_t defaultValue) const override;
    std::string getText(const std::string& section, const std::string& key,
                        const std::string& defaultValue) const override;
};

// The real file system with fault injection: the Nth call of any operation
// (counting from 1) fails; 0 = never. A failed atomic write leaves the target
// as it was, exactly like a crash before the replace.
class FaultyFileSystem : public FileSystem {
public:
    int failAtCall = 0;
    int calls = 0;
    ReadResult readAll(const std::string& path, std::vector<uint8_t>& out) override;
    // The real piecewise reader (one call: the open).
    std::unique_ptr<FileReader> openForReading(const std::string& path,
                                               ReadResult& result) override;
    bool writeAtomic(const std::string& path, const uint8_t* data, size_t size,
                     bool* openFailed = nullptr) override;
    bool exists(const std::string& path) override;
    bool isReadOnly(const std::string& path) override;
    bool copyFile(const std::string& src, const std::string& dst, bool failIfExists) override;
    bool remove(const std::string& path) override;
private:
    bool fails() { return failAtCall > 0 && ++calls == failAtCall; }
};

// A fresh, empty folder for one test, removed afterwards.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
private:
    std::string path_;
};

std::vector<uint8_t> readFileBytes(const std::string& path);
void writeFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);

// Installs the fakes into env() for the lifetime of the object.
class TestEnv {
public:
    TestEnv();
    FakeClock clock;
    ScriptedPrompt prompt;
    MapSettings settings;
    FaultyFileSystem fs;
private:
    EnvOverride saved_;
};

}  // namespace tavrin::test
