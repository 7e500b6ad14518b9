// Message boxes and password questions through the Win32 message box.
#pragma once

#include <windows.h>

#include "common/env.h"

namespace tavrin {

class WinPrompt : public Prompt {
public:
    // The owner of every box; null before the main window exists.
    HWND owner = nullptr;
    PromptAnswer show(const std::string& text, PromptButtons buttons, PromptIcon icon) override;
    bool askPassword(const std::string& fileName, bool retry, std::string& password) override;
};

}  // namespace tavrin
