// A stand-in for the Google sync helper "TVGSync.exe", for tests only.
//
// Started as "TVGSync.exe 973|974" with the data folder as its current
// folder, it reads "GSync\TVGsync.txt", opens its window "Tavrin Google
// Sync", and follows the scenario file TAVRIN_TVGSYNC_SCENARIO line by line:
//
//   sync                      one run of the sync type the start file names
//   raw CODE DATAFILE ANSWER  writes DATAFILE ("-" for none; "{TAG}" becomes
//                             the tag) as the request data, sends CODE and
//                             copies the answer to ANSWER
//   gadd TITLE|YYYYMMDD       an all-day event added on the Google side
//   gset TITLE|KEY|VALUE      a field of a Google-side event changed
//   gdelete TITLE             a Google-side event deleted
//   waitfile PATH             waits until PATH exists (at most a minute)
//   die                       ends at once with code 3, mid-run
//   exit N                    ends with code N (default after the last line: 1)
//
// The fake Google calendar lives in the file TAVRIN_TVGSYNC_STORE between
// runs. Everything the stand-in does is appended to TAVRIN_TVGSYNC_LOG. A
// request whose answer is wrong ends the run with exit code 2.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The window message every request is sent with; the request code travels in wParam and the tag in
// lParam.
constexpr UINT kRequestMessage = 1034;

// GetEnvironmentVariableA returns the needed size when the value does not fit, so a value of 1024
// characters or more is treated like an unset variable and gives an empty string.
std::string envText(const char* name) {
    char buf[1024] = {};
    DWORD n = GetEnvironmentVariableA(name, buf, sizeof buf);
    return n > 0 && n < sizeof buf ? std::string(buf, n) : std::string();
}

// Reads the whole file as bytes; false only when it cannot be opened, and an empty file gives true
// with empty text.
bool readFile(const std::string& path, std::string& out) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    std::ostringstream s;
    s << f.rdbuf();
    out = s.str();
    return true;
}

// The file is truncated first, so a failed write can leave it empty.
bool writeFile(const std::string& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (!f) return false;
    f << text;
    return bool(f);
}

// Strips one trailing carriage return per line; a last line without a newline is still kept, and
// empty text gives no lines at all.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// Always gives at least one part: "a||b" gives "a", "" and "b", and an empty string gives one
// empty part.
std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> parts;
    size_t pos = 0;
    for (;;) {
        size_t end = s.find(sep, pos);
        parts.push_back(s.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
        if (end == std::string::npos) return parts;
        pos = end + 1;
    }
}

// The variable is read on every call, so nothing is logged when it is unset, and each line is
// flushed as the stream closes.
void logLine(const std::string& line) {
    std::string path = envText("TAVRIN_TVGSYNC_LOG");
    if (path.empty()) return;
    std::ofstream f(path, std::ios::binary | std::ios::app);
    f << line << "\n";
}

// ExitProcess ends at once, so anything not yet written with saveStore is lost; every scenario
// command that changes the store saves it before returning.
[[noreturn]] void finish(int code) {
    logLine("exit " + std::to_string(code));
    ExitProcess(UINT(code));
}

// UTC time, month first and without zero padding, in the same form the run stamp is stored and
// sent back in request 3.
std::string utcNowStamp() {
    SYSTEMTIME t;
    GetSystemTime(&t);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%d-%d-%d-%d-%d-%d", t.wMonth, t.wDay, t.wYear, t.wHour, t.wMinute,
                  t.wSecond);
    return buf;
}

// ---- the fake Google calendar -------------------------------------------------

// The fields an event carries, as "KEY:value" lines in the escaped form of
// the exchange files.
struct GoogleEvent {
    // Local ID of the fake Google side, handed out from Store::nextGid.
    int gid = 0;
    int tid = 0;                 // the calendar's unique ID, 0 = not known yet
    std::string state = "clean"; // clean, new, changed, deleted
    std::vector<std::string> fields;

    // Finds the first field whose text starts with "KEY:"; a missing key and an empty value both
    // give an empty string.
    std::string field(const std::string& key) const {
        for (const std::string& f : fields)
            if (f.compare(0, key.size() + 1, key + ":") == 0) return f.substr(key.size() + 1);
        return {};
    }
    // Replaces the first field with this key, or appends one, so the field order of existing keys
    // is kept.
    void set(const std::string& key, const std::string& value) {
        for (std::string& f : fields)
            if (f.compare(0, key.size() + 1, key + ":") == 0) {
                f = key + ":" + value;
                return;
            }
        fields.push_back(key + ":" + value);
    }
};

struct Store {
    // Set only at the end of a two-way run; while empty, the next two-way run asks for a full
    // listing instead of the changes since then.
    std::string last;   // "m-d-y-h-m-s" of the last two-way run, "" = never
    int nextGid = 1;
    std::vector<GoogleEvent> events;

    // A tid of 0 never matches, so events not yet known to the calendar are never found here.
    GoogleEvent* byTid(int tid) {
        for (GoogleEvent& e : events)
            if (tid && e.tid == tid) return &e;
        return nullptr;
    }
    // Skips deleted events and gives the first match, so scenario commands only reach live events.
    GoogleEvent* byTitle(const std::string& title) {
        for (GoogleEvent& e : events)
            if (e.field("TITLE") == title && e.state != "deleted") return &e;
        return nullptr;
    }
};

// A missing file gives an empty store with nextGid 1. Lines after EVENT that are not GID, TID or
// STATE become fields until END; other lines outside an event are ignored.
Store loadStore(const std::string& path) {
    Store s;
    std::string text;
    if (!readFile(path, text)) return s;
    GoogleEvent* cur = nullptr;
    for (const std::string& line : splitLines(text)) {
        // cur points at the last element and is only used until the next emplace_back, which sets
        // it anew.
        if (line.rfind("LAST:", 0) == 0) s.last = line.substr(5);
        else if (line.rfind("NEXTGID:", 0) == 0) s.nextGid = std::atoi(line.c_str() + 8);
        else if (line == "EVENT") { s.events.emplace_back(); cur = &s.events.back(); }
        else if (line == "END") cur = nullptr;
        else if (cur && line.rfind("GID:", 0) == 0) cur->gid = std::atoi(line.c_str() + 4);
        else if (cur && line.rfind("TID:", 0) == 0) cur->tid = std::atoi(line.c_str() + 4);
        else if (cur && line.rfind("STATE:", 0) == 0) cur->state = line.substr(6);
        else if (cur) cur->fields.push_back(line);
    }
    return s;
}

void saveStore(const std::string& path, const Store& s) {
    // Writes the same line format loadStore reads back.
    std::string text = "LAST:" + s.last + "\nNEXTGID:" + std::to_string(s.nextGid) + "\n";
    for (const GoogleEvent& e : s.events) {
        text += "EVENT\nGID:" + std::to_string(e.gid) + "\nTID:" + std::to_string(e.tid) + "\nSTATE:" + e.state + "\n";
        for (const std::string& f : e.fields) text += f + "\n";
        text += "END\n";
    }
    writeFile(path, text);
}

// ---- requests -----------------------------------------------------------------

struct Session {
    // The calendar's main window, found by its class name.
    HWND target = nullptr;
    // Incremented before each request, so the first request carries tag 101.
    int tag = 100;
    // The first seven lines of the start file; start[2] names the sync type.
    std::string start[7];
};

// Sends one request; the answer's lines, or false when the answer does not
// start with this request's STARTRESPONSE line.
bool request(Session& s, int code, const std::string* data, std::vector<std::string>& answer,
             std::string* rawAnswer = nullptr) {
    // The data file is deleted first so that a request without data never leaves an older
    // request's data for the calendar to read.
    const int tag = ++s.tag;
    DeleteFileA("GSync\\TVGsync2.txt");
    // The header is "STARTDATA:code,tag", then a line "1", then the payload; for code 2 and tag
    // 101 it begins "STARTDATA:2,101".
    if (data) writeFile("GSync\\TVGsync2.txt", "STARTDATA:" + std::to_string(code) + "," + std::to_string(tag) + "\n1\n" + *data);
    DWORD_PTR result = 0;
    // Waits up to two minutes for the calendar to handle the message; only a failed or timed-out
    // send stops here.
    if (!SendMessageTimeoutA(s.target, kRequestMessage, WPARAM(code), LPARAM(tag), SMTO_NORMAL, 120000, &result)) {
        logLine("request " + std::to_string(code) + " not delivered");
        return false;
    }
    std::string text;
    // The answer is read from the same file the start instructions came from; an unreadable file
    // gives no lines and so a false result.
    readFile("GSync\\TVGsync.txt", text);
    if (rawAnswer) *rawAnswer = text;
    answer = splitLines(text);
    bool ok = !answer.empty() && answer[0] == "STARTRESPONSE:" + std::to_string(code) + "," + std::to_string(tag);
    return ok;
}

bool succeeded(const std::vector<std::string>& answer) {
    // Needs at least a response line, "SUCCESS" and "ENDRESPONSE", so a bare success answer has
    // three lines.
    return answer.size() >= 3 && answer[1] == "SUCCESS" && answer.back() == "ENDRESPONSE";
}

void requireSuccess(int code, bool ok, const std::vector<std::string>& answer) {
    if (ok && (code == 0 || code == 3 ? !answer.empty() && answer.back() == "ENDRESPONSE" : succeeded(answer))) {
        logLine("request " + std::to_string(code) + " ok");
        return;
    }
    logLine("request " + std::to_string(code) + " failed");
    finish(2);
}

// The event blocks of a listing answer.
struct Listed {
    int tid = 0;
    bool deleted = false;
    std::vector<std::string> fields;
};
// Lines outside STARTEVENT/ENDEVENT, such as the response header, are ignored; DELETED lines other
// than "DELETED:1" are dropped rather than kept as fields.
std::vector<Listed> parseListing(const std::vector<std::string>& answer) {
    std::vector<Listed> out;
    Listed* cur = nullptr;
    for (const std::string& line : answer) {
        if (line == "STARTEVENT") { out.emplace_back(); cur = &out.back(); }
        else if (line == "ENDEVENT") cur = nullptr;
        else if (cur && line.rfind("ID:", 0) == 0) cur->tid = std::atoi(line.c_str() + 3);
        else if (cur && line == "DELETED:1") cur->deleted = true;
        else if (cur && line.rfind("DELETED:", 0) != 0) cur->fields.push_back(line);
    }
    return out;
}

// The block that carries a Google event to the calendar.
std::string blockOf(const GoogleEvent& e, int id) {
    // An ID of 0 asks the calendar to create the event; a known tid asks it to change that one.
    std::string b = "STARTEVENT\nID:" + std::to_string(id) + "\n";
    for (const std::string& f : e.fields) {
        if (f.rfind("EXCEPTION:", 0) == 0) {
            // Sent as MMDDYYYY; the calendar writes "MM/DD/YYYY/...".
            std::string v = f.substr(10);
            // Keeps the month, day and year digits: "AA/BB/CCCC/..." becomes "EXCEPTION:AABBCCCC".
            // Shorter values are dropped.
            if (v.size() >= 10) b += "EXCEPTION:" + v.substr(0, 2) + v.substr(3, 2) + v.substr(6, 4) + "\n";
            continue;
        }
        // These fields are kept in the store but not sent.
        if (f.rfind("ONETIME:", 0) == 0 || f.rfind("STARTTIMEZONE:", 0) == 0 || f.rfind("ENDTIMEZONE:", 0) == 0)
            continue;
        b += f + "\n";
    }
    return b + "ENDEVENT\n";
}

// A listed event replaces the Google copy, unless (two-way) Google changed
// or deleted its copy since the last run: then Google's side wins.
void takeListed(Store& store, const Listed& l, bool overwrite) {
    // The overwrite flag is true only for the calendar-overwrites-Google run, where local changes
    // never win.
    GoogleEvent* e = store.byTid(l.tid);
    if (e && !overwrite && (e->state == "changed" || e->state == "deleted")) return;
    // An event the store did not know gets a fresh gid and the calendar's tid.
    if (!e) {
        store.events.emplace_back();
        e = &store.events.back();
        e->gid = store.nextGid++;
        e->tid = l.tid;
    }
    e->fields = l.fields;
    e->state = "clean";
}

void addToCalendar(Session& s, Store& store) {
    // Events created on the Google side, or left without a tid, other than deleted ones.
    std::vector<GoogleEvent*> fresh;
    for (GoogleEvent& e : store.events)
        if (e.state == "new" || (e.tid == 0 && e.state != "deleted")) fresh.push_back(&e);
    if (fresh.empty()) return;
    std::string data = std::to_string(fresh.size()) + "\n";
    for (GoogleEvent* e : fresh) data += blockOf(*e, 0);
    data += "ENDDATA\n";
    std::vector<std::string> answer;
    bool ok = request(s, 2, &data, answer);
    requireSuccess(2, ok, answer);
    // The answer must hold one tid line per sent event between "SUCCESS" and "ENDRESPONSE": two
    // new events need at least five lines, with the tids at answer[2] and answer[3].
    if (answer.size() < fresh.size() + 3) finish(2);
    for (size_t i = 0; i < fresh.size(); ++i) {
        fresh[i]->tid = std::atoi(answer[2 + i].c_str());
        fresh[i]->state = "clean";
    }
}

void syncRun(Session& s, Store& store) {
    // 1: calendar overwrites Google, 2: Google overwrites the calendar, anything else (0 included,
    // and a missing line): two-way.
    const int type = std::atoi(s.start[2].c_str());
    // Taken before the first request, so it becomes the next run's starting point only if the run
    // gets to its end.
    const std::string runStamp = utcNowStamp();
    std::vector<std::string> answer;
    if (type == 1) {
        // The calendar overwrites Google.
        bool ok = request(s, 0, nullptr, answer);
        requireSuccess(0, ok, answer);
        // Only events the listing names survive; an old copy with the same tid is put back first
        // so it keeps its gid, then its fields are overwritten.
        std::vector<GoogleEvent> old = store.events;
        store.events.clear();
        for (const Listed& l : parseListing(answer)) {
            for (const GoogleEvent& o : old)
                if (o.tid == l.tid) store.events.push_back(o);
            takeListed(store, l, true);
        }
    } else if (type == 2) {
        // Google overwrites the calendar.
        bool ok = request(s, 1, nullptr, answer);
        requireSuccess(1, ok, answer);
        // Every live event is sent anew with tid 0; the listing answer is only checked for
        // success.
        std::vector<GoogleEvent> kept;
        for (GoogleEvent& e : store.events)
            if (e.state != "deleted") {
                e.state = "new";
                e.tid = 0;
                kept.push_back(e);
            }
        store.events = kept;
        addToCalendar(s, store);
    } else {
        // First two-way run: a full listing, merged without overwriting events Google changed or
        // deleted.
        if (store.last.empty()) {
            bool ok = request(s, 0, nullptr, answer);
            requireSuccess(0, ok, answer);
            for (const Listed& l : parseListing(answer)) takeListed(store, l, false);
        } else {
            // The request data is the stored stamp followed by a newline.
            std::string data = store.last + "\n";
            bool ok = request(s, 3, &data, answer);
            requireSuccess(3, ok, answer);
            for (const Listed& l : parseListing(answer)) {
                if (!l.deleted) {
                    takeListed(store, l, false);
                    continue;
                }
                // An event the calendar reports deleted leaves the store whatever its Google-side
                // state.
                for (size_t i = 0; i < store.events.size(); ++i)
                    if (store.events[i].tid == l.tid) {
                        store.events.erase(store.events.begin() + long(i));
                        break;
                    }
            }
        }
        // What changed on the Google side since the last run.
        std::vector<GoogleEvent*> changed, gone;
        for (GoogleEvent& e : store.events) {
            // Events without a tid are left to addToCalendar instead.
            if (e.state == "changed" && e.tid) changed.push_back(&e);
            if (e.state == "deleted" && e.tid) gone.push_back(&e);
        }
        if (!changed.empty()) {
            std::string data = std::to_string(changed.size()) + "\n";
            for (GoogleEvent* e : changed) data += blockOf(*e, e->tid);
            data += "ENDDATA\n";
            bool ok = request(s, 5, &data, answer);
            requireSuccess(5, ok, answer);
            // Deleted events need no such reset: they are dropped from the store just below.
            for (GoogleEvent* e : changed) e->state = "clean";
        }
        if (!gone.empty()) {
            std::string data = std::to_string(gone.size()) + "\n";
            for (GoogleEvent* e : gone) data += std::to_string(e->tid) + "\n";
            data += "ENDDATA\n";
            bool ok = request(s, 4, &data, answer);
            requireSuccess(4, ok, answer);
        }
        std::vector<GoogleEvent> kept;
        for (const GoogleEvent& e : store.events)
            if (e.state != "deleted") kept.push_back(e);
        store.events = kept;
        addToCalendar(s, store);
        // Only a two-way run records its stamp.
        store.last = runStamp;
    }
}

LRESULT CALLBACK windowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    return DefWindowProcA(hwnd, msg, wp, lp);
}

}  // namespace

// Exit codes: 1 after the last scenario line, 2 a failed request, 3 die, 4 no start file, 5 no
// main window, 6 a bad scenario argument, or the N of exit N.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR cmdLine, int) {
    char cwd[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, cwd);
    logLine(std::string("args ") + cmdLine);
    logLine(std::string("folder ") + cwd);

    Session s;
    std::string startText;
    if (!readFile("GSync\\TVGsync.txt", startText)) {
        logLine("no start file");
        finish(4);
    }
    std::vector<std::string> startLines = splitLines(startText);
    std::string joined;
    for (size_t i = 0; i < startLines.size() && i < 7; ++i) {
        s.start[i] = startLines[i];
        joined += (i ? "|" : "") + startLines[i];
    }
    logLine("start " + joined);

    WNDCLASSA wc = {};
    wc.lpfnWndProc = windowProc;
    wc.hInstance = instance;
    wc.lpszClassName = "TVGSyncStandin";
    RegisterClassA(&wc);
    HWND own = CreateWindowA("TVGSyncStandin", "Tavrin Google Sync", WS_OVERLAPPEDWINDOW, 20, 20, 300, 120,
                             nullptr, nullptr, instance, nullptr);
    // Shown only for the argument containing "973"; otherwise the window exists but stays hidden.
    if (std::string(cmdLine).find("973") != std::string::npos) ShowWindow(own, SW_SHOWNOACTIVATE);

    s.target = FindWindowA("Tavrin", nullptr);
    if (!s.target) {
        logLine("no main window");
        finish(5);
    }

    const std::string storePath = envText("TAVRIN_TVGSYNC_STORE");
    // An unset or missing store gives an empty store; it is then saved to that same path.
    Store store = loadStore(storePath);
    std::string scenario;
    readFile(envText("TAVRIN_TVGSYNC_SCENARIO"), scenario);
    for (const std::string& line : splitLines(scenario)) {
        if (line.empty() || line[0] == '#') continue;
        size_t sp = line.find(' ');
        std::string cmd = line.substr(0, sp);
        std::string arg = sp == std::string::npos ? std::string() : line.substr(sp + 1);
        logLine("> " + line);
        if (cmd == "sync") {
            syncRun(s, store);
            saveStore(storePath, store);
        } else if (cmd == "raw") {
            std::vector<std::string> a = split(arg, ' ');
            if (a.size() < 3) finish(6);
            std::string data;
            // An unreadable data file sends the request without data, through request below.
            bool withData = a[1] != "-" && readFile(a[1], data);
            // The tag the request will carry.
            const std::string tag = std::to_string(s.tag + 1);
            for (size_t p; (p = data.find("{TAG}")) != std::string::npos;) data.replace(p, 5, tag);
            std::vector<std::string> answer;
            std::string raw;
            const int code = std::atoi(a[0].c_str());
            // Unlike request, no header is added, and the answer is copied without any check.
            if (withData) {
                // The data file is written whole, header included.
                ++s.tag;
                DeleteFileA("GSync\\TVGsync2.txt");
                writeFile("GSync\\TVGsync2.txt", data);
                DWORD_PTR result = 0;
                SendMessageTimeoutA(s.target, kRequestMessage, WPARAM(code), LPARAM(s.tag), SMTO_NORMAL, 120000,
                                    &result);
                readFile("GSync\\TVGsync.txt", raw);
            } else {
                request(s, code, nullptr, answer, &raw);
            }
            writeFile(a[2], raw);
        } else if (cmd == "gadd") {
            std::vector<std::string> a = split(arg, '|');
            if (a.size() < 2) finish(6);
            GoogleEvent e;
            e.gid = store.nextGid++;
            e.state = "new";
            // An all-day event starting and ending at midnight of the given day, with no content
            // and the reminder field at -1.
            e.fields = {"TITLE:" + a[0], "CONTENT:", "TIMED:0", "DTSTART:" + a[1] + "T0000",
                        "DTEND:" + a[1] + "T0000", "REMINDER:-1"};
            store.events.push_back(e);
            saveStore(storePath, store);
        } else if (cmd == "gset") {
            std::vector<std::string> a = split(arg, '|');
            GoogleEvent* e = a.size() >= 3 ? store.byTitle(a[0]) : nullptr;
            if (!e) finish(6);
            e->set(a[1], a[2]);
            // A new event stays new, so it is still added rather than changed at the next run.
            if (e->state == "clean") e->state = "changed";
            saveStore(storePath, store);
        } else if (cmd == "gdelete") {
            GoogleEvent* e = store.byTitle(arg);
            if (!e) finish(6);
            e->state = "deleted";
            saveStore(storePath, store);
        } else if (cmd == "waitfile") {
            // At most 600 waits of 100 milliseconds, a minute; the scenario goes on whether or not
            // the file appeared.
            for (int i = 0; i < 600 && GetFileAttributesA(arg.c_str()) == INVALID_FILE_ATTRIBUTES; ++i) Sleep(100);
        } else if (cmd == "die") {
            logLine("exit 3");
            // Ends without finish, after logging the same line finish would write.
            TerminateProcess(GetCurrentProcess(), 3);
        } else if (cmd == "exit") {
            finish(std::atoi(arg.c_str()));
        }
    }
    finish(1);
}
