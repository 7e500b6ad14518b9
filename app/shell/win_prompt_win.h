// Message boxes and password questions through the Win32 message box.
#pragma once

#include <windows.h>

#include <functional>

#include "common/env.h"

namespace tavrin {

class WinPrompt : public Prompt {
public:
    // The owner of every box; null before the main window exists.
    HWND owner = nullptr;
    // The password dialog's "&Help" and F1.
    std::function<void(HWND)> passwordHelp;
    PromptAnswer show(const std::string& text, PromptButtons buttons, PromptIcon icon) override;
    bool askPassword(const std::string& fileName, bool retry, std::string& password) override;
};

}  // namespace tavrin
