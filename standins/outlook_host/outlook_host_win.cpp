// outlook_host.exe: a stand-in for Outlook that loads the add-in as Outlook
// does (by its class ID, after regsvr32), hands it the in-memory object model
// behind IDispatch and plays a script. Used by tests only, never shipped.
//
//   outlook_host.exe <script file>
//
// One command a line, arguments separated by '|', '#' starts a comment:
//   version <text>                      Application.Version (before load)
//   folder <name>|<message class>       another folder
//   pick <name>[|<name>...]             what the folder picker returns, one a call
//                                       (then it is cancelled)
//   appt <subject>|<YYYY-MM-DD HH:MM>|<minutes>[|<body>|<location>]
//                                       an appointment already in the calendar
//   explorer-missing <n>                ActiveExplorer returns nothing n times
//   load [<connect mode>]               create the add-in, OnConnection (mode 1
//                                       by default), OnStartupComplete for mode 1
//   click <tag>                         Click on every button with the tag
//   add <subject>|<YYYY-MM-DD HH:MM>|<minutes>   Items.Add and Save (item events)
//   edit <subject>|<new subject>        change an item's subject and Save
//   delete <subject>                    delete an item
//   fail <member>|<nth>                 the member fails at its nth call
//   pause <member>|<signal file>[|<resume file>]
//                                       the member's next call creates the signal
//                                       file and waits for the resume file (none:
//                                       for ever)
//   buttons <file>                      bar|caption|tag|tooltip|picture per button
//   dump <file>                         subject|start|end|body|location per item
//   ids <file>                          subject|entry ID per item
//   pump <milliseconds>                 dispatch messages (the add-in's timer)
//   waitfile <file>                     dispatch messages until the file exists
//   signal <file>                       create the file
//   unload                              OnBeginShutdown, OnDisconnection
// The exit code is 0 when every command did what it says, else the number of
// the first line that failed.
#include <windows.h>
#include <ole2.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "addin/dll/addin_interface_win.h"
#include "addin/ole_date.h"
#include "standins/outlook/outlook_fake.h"
#include "standins/outlook_host/dispatch_object_win.h"
#include "standins/outlook_host/host_objects_win.h"

using namespace tavrin;

namespace {

std::vector<std::string> split(const std::string& s) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        size_t bar = s.find('|', start);
        out.push_back(s.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) return out;
        start = bar + 1;
    }
}

bool parseWhen(const std::string& text, double& out) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0;
    if (sscanf(text.c_str(), "%d-%d-%d %d:%d", &y, &mo, &d, &h, &mi) != 5) return false;
    out = toOleDate(Date{mo, d, y}, h, mi);
    return true;
}

std::string formatWhen(double v) {
    DateTime t = fromOleDate(v);
    char buf[32];
    snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d", int(t.date.year), int(t.date.month),
             int(t.date.day), int(t.hour), int(t.minute));
    return buf;
}

void pump(DWORD milliseconds) {
    DWORD end = GetTickCount() + milliseconds;
    for (;;) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        LONG left = LONG(end - GetTickCount());
        if (left <= 0) return;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, DWORD(left < 20 ? left : 20), QS_ALLINPUT);
    }
}

bool fileExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::shared_ptr<standin::ItemState> bySubject(standin::FakeOutlook& o, const std::string& subject) {
    for (auto& f : o.folders())
        for (auto& item : f->items)
            if (item->data.subject == subject) return item;
    return nullptr;
}

struct Host {
    standin::FakeOutlook outlook;
    olhost::HostModel model{outlook};
    addin_com::AddinInterface* addin = nullptr;
    int folders = 0;
    std::vector<standin::FolderState*> pickQueue;

    // The folder the next PickFolder returns.
    void nextPick() {
        outlook.pickedFolder = pickQueue.empty() ? nullptr : pickQueue.front();
        if (!pickQueue.empty()) pickQueue.erase(pickQueue.begin());
    }
    bool run(const std::string& command, const std::string& rest);
};

bool Host::run(const std::string& command, const std::string& rest) {
    std::vector<std::string> a = split(rest);
    SAFEARRAY* custom = nullptr;
    if (command == "version") {
        outlook.version = rest;
        return true;
    }
    if (command == "folder") {
        standin::FolderState& f = outlook.addFolder(a[0], a.size() > 1 ? a[1] : "IPM.Appointment");
        (void)f;
        ++folders;
        return true;
    }
    if (command == "appt" || command == "add") {
        if (a.size() < 3) return false;
        standin::AppointmentData d;
        d.subject = a[0];
        if (!parseWhen(a[1], d.start)) return false;
        d.end = d.start + atoi(a[2].c_str()) / 1440.0;
        if (a.size() > 3) d.body = a[3];
        if (a.size() > 4) d.location = a[4];
        if (command == "appt") {
            outlook.addAppointment(outlook.calendar(), d);
            return true;
        }
        ol::FolderPtr folder;
        ol::ItemsPtr items;
        ol::AppointmentPtr item;
        return outlook.session()->getDefaultFolder(ol::kFolderCalendar, folder) && folder->getItems(items) &&
               items->add(item) && item->setSubject(d.subject) && item->setStart(d.start) &&
               item->setEnd(d.end) && item->setBody(d.body) && item->setLocation(d.location) && item->save();
    }
    if (command == "edit" || command == "delete") {
        auto item = bySubject(outlook, a[0]);
        if (!item) return false;
        ol::AppointmentPtr appt = outlook.appointment(item);
        if (command == "delete") return appt->deleteItem();
        return a.size() > 1 && appt->setSubject(a[1]) && appt->save();
    }
    if (command == "pick") {
        pickQueue.clear();
        for (const std::string& name : a)
            for (auto& f : outlook.folders())
                if (f->name == name) pickQueue.push_back(f.get());
        bool all = pickQueue.size() == a.size();
        nextPick();
        return all;
    }
    if (command == "explorer-missing") {
        model.explorerMissingFor = atoi(rest.c_str());
        return true;
    }
    if (command == "fail") {
        outlook.failOn(a[0], a.size() > 1 ? atoi(a[1].c_str()) : 1);
        return true;
    }
    if (command == "pause") {
        if (a.size() < 2) return false;
        olhost::pauseAt(a[0], a[1], a.size() > 2 ? a[2] : std::string());
        return true;
    }
    if (command == "load") {
        int mode = rest.empty() ? addin_com::kConnectAtStartup : atoi(rest.c_str());
        if (addin) return false;
        if (FAILED(CoCreateInstance(addin_com::kClsidAddin, nullptr, CLSCTX_INPROC_SERVER,
                                    addin_com::kIidAddinInterface, reinterpret_cast<void**>(&addin))))
            return false;
        IDispatch* app = model.application();
        HRESULT hr = addin->OnConnection(app, mode, nullptr, &custom);
        app->Release();
        if (FAILED(hr)) return false;
        return mode != addin_com::kConnectAtStartup || SUCCEEDED(addin->OnStartupComplete(&custom));
    }
    if (command == "unload") {
        if (!addin) return false;
        bool ok = SUCCEEDED(addin->OnBeginShutdown(&custom)) && SUCCEEDED(addin->OnDisconnection(0, &custom));
        addin->Release();
        addin = nullptr;
        return ok;
    }
    if (command == "click") return model.click(rest) > 0;
    if (command == "buttons") {
        std::ofstream out(rest, std::ios::binary | std::ios::trunc);
        for (const olhost::ButtonInfo& b : model.buttons())
            out << b.bar << '|' << b.caption << '|' << b.tag << '|' << b.tooltip << '|'
                << (b.hasPicture ? "picture" : "none") << '\n';
        return bool(out);
    }
    if (command == "dump") {
        std::ofstream out(rest, std::ios::binary | std::ios::trunc);
        for (auto& item : outlook.calendar().items)
            out << item->data.subject << '|' << formatWhen(item->data.start) << '|' << formatWhen(item->data.end)
                << '|' << item->data.body << '|' << item->data.location << '\n';
        return bool(out);
    }
    if (command == "ids") {
        std::ofstream out(rest, std::ios::binary | std::ios::trunc);
        for (auto& item : outlook.calendar().items) out << item->data.subject << '|' << item->data.entryId << '\n';
        return bool(out);
    }
    if (command == "pump") {
        pump(DWORD(atoi(rest.c_str())));
        return true;
    }
    if (command == "waitfile") {
        while (!fileExists(rest)) pump(50);
        return true;
    }
    if (command == "signal") {
        std::ofstream out(rest, std::ios::binary | std::ios::trunc);
        return bool(out);
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: outlook_host <script>\n");
        return 100;
    }
    std::ifstream script(argv[1], std::ios::binary);
    if (!script) {
        fprintf(stderr, "outlook_host: cannot read %s\n", argv[1]);
        return 101;
    }
    // Outlook's user-interface thread is a single-threaded apartment.
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 102;
    int failedLine = 0;
    {
        Host host;
        host.model.afterPick = [&host] { host.nextPick(); };
        std::string line;
        int number = 0;
        while (std::getline(script, line)) {
            ++number;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.empty() || line[0] == '#') continue;
            size_t space = line.find(' ');
            std::string command = line.substr(0, space);
            std::string rest = space == std::string::npos ? std::string() : line.substr(space + 1);
            bool ok = host.run(command, rest);
            printf("%d %s: %s\n", number, command.c_str(), ok ? "ok" : "FAILED");
            fflush(stdout);
            if (!ok) {
                failedLine = number;
                break;
            }
        }
        if (host.addin) {
            SAFEARRAY* custom = nullptr;
            host.addin->OnBeginShutdown(&custom);
            host.addin->OnDisconnection(0, &custom);
            host.addin->Release();
        }
    }
    CoFreeUnusedLibraries();
    CoUninitialize();
    return failedLine;
}
