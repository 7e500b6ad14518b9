// Menus and accelerator tables built from the command table.
#pragma once

#include <windows.h>

#include <vector>

#include "app/shell/logic/commands.h"

namespace tavrin {

// A menu bar (popup = false) or a pop-up menu from the model. Commands whose
// feature is not in this build are greyed.
HMENU buildMenu(const std::vector<MenuItem>& model, bool popup);
HACCEL buildAccelerators(const std::vector<Accelerator>& keys);
// Greys or enables every command item of the menu (and its sub-menus) by
// commandAvailable and the extra rule.
void refreshMenuStates(HMENU menu, bool (*enabled)(int32_t id));

}  // namespace tavrin
