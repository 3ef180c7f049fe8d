// The window's menu service: its items live in the window's system menu, so the game window
// gets no menu bar; items are found again by their menu id or their command id.
#pragma once

#include <string>
#include <unordered_map>

#include "platform/win32/Win32.h"
#include "simulator/PlayerProtocol.h"

namespace player {

class PlayerMenuItemWin : public PlayerMenuItem {
public:
    static PlayerMenuItemWin* create(const std::string& menuId, const std::string& title);

    WORD getCommandId() const { return _commandId; }
    // The menu the item's children go into (the system menu for the root).
    HMENU getMenuHandle() const { return _hmenu; }
    PlayerMenuItemWin* getParent() const { return _parent; }

protected:
    friend class PlayerMenuServiceWin;

    PlayerMenuItemWin() = default;

    PlayerMenuItemWin* _parent = nullptr;
    WORD _commandId = 0;
    HMENU _hmenu = nullptr;
};

class PlayerMenuServiceWin : public PlayerMenuServiceProtocol {
public:
    explicit PlayerMenuServiceWin(HWND hwnd);
    ~PlayerMenuServiceWin() override;

    PlayerMenuItem* addItem(const std::string& menuId, const std::string& title, const std::string& parentId,
                            int order = MAX_ORDER) override;
    PlayerMenuItem* addItem(const std::string& menuId, const std::string& title) override;
    PlayerMenuItem* getItem(const std::string& menuId) override;
    bool removeItem(const std::string& menuId) override;
    void setMenuBarEnabled(bool enabled) override { _menubarEnabled = enabled; }

    // nullptr when no item has that command id.
    PlayerMenuItemWin* getItemByCommandId(WORD commandId);
    PlayerMenuItemWin* getItemByMenuId(const std::string& menuId);
    const PlayerMenuItemWin& getRootItem() const { return _root; }
    bool isMenuBarEnabled() const { return _menubarEnabled; }

private:
    // Command ids of items stay below the system menu's own commands (0xF000 and up).
    static constexpr WORD kFirstCommandId = 0x1000;
    static constexpr WORD kLastCommandId = 0xEFFF;

    HWND _hwnd;
    bool _menubarEnabled = true;
    PlayerMenuItemWin _root;
    WORD _nextCommandId = kFirstCommandId;
    std::unordered_map<std::string, PlayerMenuItemWin*> _items;
    std::unordered_map<WORD, PlayerMenuItemWin*> _commandId2menuId;
};

}  // namespace player
