/*
 * Supplies the standard implementations behind the Env seams and the process-wide Env itself.
 * env() builds one Env on its first call and points every slot at a standard implementation. The
 * wrappers read through that Env and fall back to the same defaults whenever a slot has been set
 * to null. The default openForReading wraps readAll's whole buffer in a piecewise reader.
 */
#include "env.h"

#include <cstring>

namespace tavrin {

namespace {

class DefaultSettings : public SettingsReader {
public:
    int32_t getInt(const std::string&, const std::string&, int32_t defaultValue) const override {
        return defaultValue;
    }
    std::string getText(const std::string&, const std::string&,
                        const std::string& defaultValue) const override {
        return defaultValue;
    }
};

class FirstButtonPrompt : public Prompt {
public:
    PromptAnswer show(const std::string&, PromptButtons buttons, PromptIcon) override {
        // Acts as if the first button were pressed: Ok for Ok and OkCancel, Yes for YesNo and
        // YesNoCancel.
        return buttons == PromptButtons::Ok || buttons == PromptButtons::OkCancel ? PromptAnswer::Ok
                                                                                 : PromptAnswer::Yes;
    }
};

// A file read whole, handed out in pieces.
class BufferedFileReader : public FileReader {
public:
    explicit BufferedFileReader(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
    uint64_t size() const override { return bytes_.size(); }
    bool read(uint8_t* dst, size_t n, size_t& got) override {
        // got is the smaller of n and the bytes left; with 10 bytes, at_ 8 and n 4 it is 2, and
        // every later call gives 0, the end marker. This reader never reports an error.
        got = n < bytes_.size() - at_ ? n : bytes_.size() - at_;
        if (got) std::memcpy(dst, bytes_.data() + at_, got);
        at_ += got;
        return true;
    }
private:
    std::vector<uint8_t> bytes_;
    size_t at_ = 0;
};

}  // namespace

std::unique_ptr<FileReader> FileSystem::openForReading(const std::string& path,
                                                       ReadResult& result) {
    std::vector<uint8_t> bytes;
    result = readAll(path, bytes);
    // On NotFound or Error the caller gets null, and result says which of the two.
    if (result != ReadResult::Ok) return nullptr;
    return std::make_unique<BufferedFileReader>(std::move(bytes));
}

SettingsReader& defaultSettings() {
    static DefaultSettings s;
    return s;
}

Prompt& firstButtonPrompt() {
    static FirstButtonPrompt p;
    return p;
}

Env& env() {
    // Built once on first use; EnvOverride copies this object and writes it back.
    static Env e = [] {
        Env x;
        x.clock = &systemClock();
        x.timeZone = &systemTimeZone();
        x.prompt = &firstButtonPrompt();
        x.settings = &defaultSettings();
        x.fs = &realFileSystem();
        return x;
    }();
    return e;
}

DateTime localNow() { return (env().clock ? *env().clock : systemClock()).localNow(); }
DateTime utcNow() { return (env().clock ? *env().clock : systemClock()).utcNow(); }
Date today() { return localNow().date; }

PromptAnswer showMessage(const std::string& text, PromptButtons buttons, PromptIcon icon) {
    Prompt& p = env().prompt ? *env().prompt : firstButtonPrompt();
    return p.show(text, buttons, icon);
}

int32_t settingInt(const std::string& section, const std::string& key, int32_t defaultValue) {
    const SettingsReader& s = env().settings ? *env().settings : defaultSettings();
    return s.getInt(section, key, defaultValue);
}

std::string settingText(const std::string& section, const std::string& key,
                        const std::string& defaultValue) {
    const SettingsReader& s = env().settings ? *env().settings : defaultSettings();
    return s.getText(section, key, defaultValue);
}

void secureWipe(void* data, size_t size) {
    // Writing through a volatile pointer keeps the compiler from dropping the zeroing as stores
    // that are never read.
    volatile unsigned char* p = static_cast<volatile unsigned char*>(data);
    while (size--) *p++ = 0;
}

}  // namespace tavrin
