// The player of the game window and its menu service over the window's system menu.
#include <vector>

#include "simulator/PlayerMenuServiceWin.h"
#include "simulator/PlayerWin.h"

namespace player {

// Each PlayerProtocol constructor stores itself here, so the instance is the player constructed
// last.
PlayerProtocol* PlayerProtocol::s_instance = nullptr;

PlayerProtocol::PlayerProtocol() { s_instance = this; }

PlayerProtocol::~PlayerProtocol() {
    // An older player destroyed after a newer one has registered leaves the newer one in place.
    if (s_instance == this) s_instance = nullptr;
}

PlayerProtocol* PlayerProtocol::getInstance() { return s_instance; }

// The virtual destructor runs, and it clears s_instance. With no player this deletes nullptr and
// does nothing.
void PlayerProtocol::purgeInstance() { delete s_instance; }

PlayerWin* PlayerWin::createWithHwnd(HWND hWnd) {
    // The old player must be deleted before the new one registers. If it were deleted afterwards,
    // purgeInstance would delete the new player instead.
    purgeInstance();
    return new PlayerWin(hWnd);
}

// The menu service is owned through unique_ptr and is destroyed along with the player.
PlayerWin::PlayerWin(HWND hWnd) : _hwnd(hWnd), _menuService(new PlayerMenuServiceWin(hWnd)) {}

PlayerWin::~PlayerWin() = default;

// The service keeps the reference the item is created with and gives it up with release in
// removeItem or in its destructor.
PlayerMenuItemWin* PlayerMenuItemWin::create(const std::string& menuId, const std::string& title) {
    auto* item = new PlayerMenuItemWin();
    item->_menuId = menuId;
    item->_title = title;
    return item;
}

// The root is a member, not an entry of _items, so it is never released, removed or destroyed by
// the service.
PlayerMenuServiceWin::PlayerMenuServiceWin(HWND hwnd) : _hwnd(hwnd) {
    _root._menuId = "__ROOT__";
    _root._commandId = 0;
    _root._isGroup = true;
    // Items go into the system menu; a menu bar is made only for a window that has none.
    _root._hmenu = GetSystemMenu(_hwnd, FALSE);
    // GetSystemMenu gives nullptr for a window without a system menu. A new menu bar is then
    // attached and serves as the root.
    if (_root._hmenu == nullptr) {
        _root._hmenu = CreateMenu();
        SetMenu(_hwnd, _root._hmenu);
    }
}

PlayerMenuServiceWin::~PlayerMenuServiceWin() {
    for (auto& entry : _items) {
        if (entry.second->_hmenu != nullptr) DestroyMenu(entry.second->_hmenu);
        entry.second->release();
    }
}

PlayerMenuItem* PlayerMenuServiceWin::addItem(const std::string& menuId, const std::string& title,
                                              const std::string& parentId, int order) {
    // Command ids run from 0x1000 to 0xEFFF and are never reused after a removal. The service can
    // therefore make at most 0xE000 (57344) items in its lifetime, after which every add fails.
    if (menuId.empty() || _items.count(menuId) != 0 || _nextCommandId > kLastCommandId) return nullptr;
    PlayerMenuItemWin* parent = parentId.empty() ? &_root : getItemByMenuId(parentId);
    if (parent == nullptr) return nullptr;
    // The first child added to an item gives it its own menu handle and makes it a group.
    if (parent->_hmenu == nullptr) {
        parent->_hmenu = CreateMenu();
        parent->_isGroup = true;
    }
    PlayerMenuItemWin* item = PlayerMenuItemWin::create(menuId, title);
    item->_order = order;
    item->_parent = parent;
    item->_commandId = _nextCommandId++;
    // A title of exactly "-" makes a separator line, which still takes a command id and its map
    // entries like any other item.
    bool separator = title == "-";
    AppendMenuW(parent->_hmenu, separator ? MF_SEPARATOR : MF_STRING, item->_commandId,
                win32::multiByteToWide(title).c_str());
    _items[menuId] = item;
    _commandId2menuId[item->_commandId] = item;
    return item;
}

PlayerMenuItem* PlayerMenuServiceWin::addItem(const std::string& menuId, const std::string& title) {
    return addItem(menuId, title, "");
}

PlayerMenuItem* PlayerMenuServiceWin::getItem(const std::string& menuId) { return getItemByMenuId(menuId); }

PlayerMenuItemWin* PlayerMenuServiceWin::getItemByMenuId(const std::string& menuId) {
    auto it = _items.find(menuId);
    return it != _items.end() ? it->second : nullptr;
}

bool PlayerMenuServiceWin::removeItem(const std::string& menuId) {
    PlayerMenuItemWin* item = getItemByMenuId(menuId);
    if (item == nullptr) return false;
    // Children are collected first because each recursive removeItem erases from _items, which
    // would break a loop over that same map. The recursion removes the whole subtree, deepest
    // items first.
    std::vector<std::string> children;
    for (const auto& entry : _items) {
        if (entry.second->_parent == item) children.push_back(entry.first);
    }
    for (const auto& child : children) removeItem(child);
    // For an item at the top level the parent is the root, so this removes the entry from the
    // system menu.
    RemoveMenu(item->_parent->_hmenu, item->_commandId, MF_BYCOMMAND);
    if (item->_hmenu != nullptr) DestroyMenu(item->_hmenu);
    _commandId2menuId.erase(item->_commandId);
    _items.erase(menuId);
    // This drops the service's reference, so a pointer returned earlier by addItem or getItem must
    // not be used after this unless it was retained.
    item->release();
    return true;
}

PlayerMenuItemWin* PlayerMenuServiceWin::getItemByCommandId(WORD commandId) {
    auto it = _commandId2menuId.find(commandId);
    return it != _commandId2menuId.end() ? it->second : nullptr;
}

}  // namespace player
