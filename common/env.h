// The seams through which the platform enters the portable code.
//
// The program installs the Windows implementations at start-up; tests install
// fakes with EnvOverride. Each seam is a small interface with one job.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dates.h"

namespace tavrin {

// Wall clock. localNow() is the user's local date and time, utcNow() the same
// instant in UTC.
class Clock {
public:
    virtual ~Clock() = default;
    virtual DateTime localNow() const = 0;
    virtual DateTime utcNow() const = 0;
};

// Local <-> UTC conversion by the machine's current zone rules.
class TimeZone {
public:
    virtual ~TimeZone() = default;
    virtual DateTime localToUtc(const DateTime& local) const = 0;
    virtual DateTime utcToLocal(const DateTime& utc) const = 0;
};

// Message boxes. Every text is shown exactly as given, captioned with the
// program name; the answer comes back as one of the buttons offered.
enum class PromptButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class PromptIcon { None, Information, Warning, Error, Question };
enum class PromptAnswer { Ok, Yes, No, Cancel };

class Prompt {
public:
    virtual ~Prompt() = default;
    virtual PromptAnswer show(const std::string& text, PromptButtons buttons,
                              PromptIcon icon) = 0;
    // Asks for the password of an encrypted calendar; false = the user cancelled.
    virtual bool askPassword(const std::string& fileName, bool retry, std::string& password) {
        (void)fileName; (void)retry; (void)password;
        return false;
    }
};

// Read access to the preferences by section and key. The settings store
// implements it; until it is loaded every read gives the default.
class SettingsReader {
public:
    virtual ~SettingsReader() = default;
    virtual int32_t getInt(const std::string& section, const std::string& key,
                           int32_t defaultValue) const = 0;
    virtual std::string getText(const std::string& section, const std::string& key,
                                const std::string& defaultValue) const = 0;
};

// One file open for reading from its start to its end, piece by piece.
class FileReader {
public:
    virtual ~FileReader() = default;
    // The file's size when it was opened.
    virtual uint64_t size() const = 0;
    // Reads up to n bytes into dst; got is 0 at the end. False on a read error.
    virtual bool read(uint8_t* dst, size_t n, size_t& got) = 0;
};

// Whole-file access for the calendar and the sync files. A write is atomic:
// the bytes go to a temporary file beside the target, are flushed, and replace
// the target only when everything was written.
class FileSystem {
public:
    virtual ~FileSystem() = default;
    enum class ReadResult { Ok, NotFound, Error };
    virtual ReadResult readAll(const std::string& path, std::vector<uint8_t>& out) = 0;
    // The same file read in pieces, so that a large file need not be held in
    // memory twice while it is parsed. Null (result NotFound or Error) when it
    // cannot be opened. By default: the whole file read at once.
    virtual std::unique_ptr<FileReader> openForReading(const std::string& path, ReadResult& result);
    // openFailed (when given) tells a target that could not be created apart
    // from a write that failed on the way.
    virtual bool writeAtomic(const std::string& path, const uint8_t* data, size_t size,
                             bool* openFailed = nullptr) = 0;
    virtual bool exists(const std::string& path) = 0;
    virtual bool isReadOnly(const std::string& path) = 0;
    // Copies src to dst; with failIfExists an existing dst is kept and false returned.
    virtual bool copyFile(const std::string& src, const std::string& dst, bool failIfExists) = 0;
    virtual bool remove(const std::string& path) = 0;
};

// Who currently owns the calendar data besides the user-interface thread.
struct BusyState {
    bool outlookSync = false;
    bool googleSync = false;
    bool subscriptionDownload = false;
};

struct Env {
    Clock* clock = nullptr;
    TimeZone* timeZone = nullptr;
    Prompt* prompt = nullptr;
    SettingsReader* settings = nullptr;
    FileSystem* fs = nullptr;
    BusyState busy;
    // Appends a unique ID to the Google delete log of the current calendar.
    std::function<void(int32_t uniqueId)> logGoogleDelete;
    // Appends the unique IDs of one delete command to the same log under one
    // time stamp; when unset, each ID goes through logGoogleDelete.
    std::function<void(const std::vector<int32_t>& uniqueIds)> logGoogleDeletes;
    // Removes the Google delete log and the Google ID map of the calendar
    // (their unique IDs lose meaning when the IDs are renumbered).
    std::function<void()> discardGoogleIdentities;
    // Moves the calendar of an older installation into place; true when a
    // data file now exists at path.
    std::function<bool(const std::string& path)> migrateOldData;
    // Called after a successful load (true) or save (false) so that the
    // wallpaper can redraw.
    std::function<void(bool loaded)> calendarWritten;
};

// The process-wide environment. Defaults: the system clock and zone (C
// library), the real file system, settings that always give the default, and
// a prompt that answers the first button of every box.
Env& env();

// Convenience wrappers used all over the store.
DateTime localNow();
DateTime utcNow();
Date today();
PromptAnswer showMessage(const std::string& text, PromptButtons buttons = PromptButtons::Ok,
                         PromptIcon icon = PromptIcon::None);
int32_t settingInt(const std::string& section, const std::string& key, int32_t defaultValue);
std::string settingText(const std::string& section, const std::string& key,
                        const std::string& defaultValue);

// Replaces parts of the environment for the lifetime of the object (tests).
class EnvOverride {
public:
    EnvOverride() : saved_(env()) {}
    ~EnvOverride() { env() = saved_; }
    EnvOverride(const EnvOverride&) = delete;
    EnvOverride& operator=(const EnvOverride&) = delete;
private:
    Env saved_;
};

// The standard implementations (portable: C library and std::filesystem).
Clock& systemClock();
TimeZone& systemTimeZone();
FileSystem& realFileSystem();
SettingsReader& defaultSettings();
Prompt& firstButtonPrompt();

}  // namespace tavrin
