/*
 * Builds Win32 menus and an accelerator table from the command model and later re-greys command
 * items. buildMenu recurses into each item's children to make pop-up sub-menus, and
 * refreshMenuStates walks the finished menu by position, descending into every sub-menu. Both
 * treat id 0 as a separator.
 */
#include "menus_win.h"

namespace tavrin {

HMENU buildMenu(const std::vector<MenuItem>& model, bool popup) {
    HMENU menu = popup ? CreatePopupMenu() : CreateMenu();
    for (const MenuItem& item : model) {
        // Children win over the id, so an item with children is always a sub-menu, never a
        // separator or a command.
        if (!item.children.empty()) {
            AppendMenuA(menu, MF_POPUP | MF_STRING,
                        reinterpret_cast<UINT_PTR>(buildMenu(item.children, true)),
                        item.text.c_str());
        } else if (item.id == 0) {
            AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
        } else {
            UINT flags = MF_STRING | (commandAvailable(item.id) ? MF_ENABLED : MF_GRAYED);
            AppendMenuA(menu, flags, UINT_PTR(item.id), item.text.c_str());
        }
    }
    return menu;
}

HACCEL buildAccelerators(const std::vector<Accelerator>& keys) {
    std::vector<ACCEL> table;
    for (const Accelerator& k : keys) {
        ACCEL a{};
        // Control is the only modifier encoded, and each key is matched as a virtual-key code.
        a.fVirt = FVIRTKEY | (k.control ? FCONTROL : 0);
        a.key = k.virtualKey;
        a.cmd = WORD(k.id);
        table.push_back(a);
    }
    return CreateAcceleratorTableA(table.data(), int(table.size()));
}

void refreshMenuStates(HMENU menu, bool (*enabled)(int32_t id)) {
    int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        HMENU sub = GetSubMenu(menu, i);
        if (sub) {
            refreshMenuStates(sub, enabled);
            continue;
        }
        UINT id = GetMenuItemID(menu, i);
        // Separators (id 0) and entries with no command id are left as they are.
        if (id == UINT(-1) || id == 0) continue;
        EnableMenuItem(menu, UINT(i),
                       MF_BYPOSITION | (enabled(int32_t(id)) ? MF_ENABLED : MF_GRAYED));
    }
}

}  // namespace tavrin
