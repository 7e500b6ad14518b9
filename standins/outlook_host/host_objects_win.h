// Outlook's objects for the stand-in host: the in-memory object model of
// standins/outlook behind IDispatch (Application, NameSpace, folders, Items
// with their events, appointments, recurrence patterns and exceptions), an
// explorer with command bars whose buttons fire their Click events.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <functional>
#include <string>
#include <vector>

#include "standins/outlook/outlook_fake.h"

namespace tavrin::olhost {

struct ButtonState;

// What the host knows of the buttons the add-in created.
struct ButtonInfo {
    std::string bar;       // the command bar or menu it was added to
    std::string caption, tag, tooltip;
    bool temporary = false;
    bool hasPicture = false;
};

class HostModel {
public:
    explicit HostModel(standin::FakeOutlook& outlook) : outlook_(outlook) {}
    ~HostModel();
    standin::FakeOutlook& outlook() { return outlook_; }
    // A new reference to the Application object.
    IDispatch* application();
    // Called after every PickFolder (the script's next answer).
    std::function<void()> afterPick;
    // Outlook's active explorer is missing for the first n requests.
    int explorerMissingFor = 0;

    std::vector<ButtonInfo> buttons() const;
    // Fires Click on every button with the tag; the number clicked.
    int click(const std::string& tag);

    // Used by the objects.
    std::vector<ButtonState*> buttonStates;

private:
    standin::FakeOutlook& outlook_;
    IDispatch* application_ = nullptr;
};

}  // namespace tavrin::olhost
