// The simulator library's player: one per process, reached through PlayerProtocol::getInstance.
// Of its services the client has the menu service only.
#pragma once

#include <string>

#include "base/Ref.h"

namespace player {

constexpr int MAX_ORDER = 9999;

class PlayerMenuItem : public cocos2d::Ref {
public:
    const std::string& getMenuId() const { return _menuId; }
    const std::string& getTitle() const { return _title; }
    int getOrder() const { return _order; }
    bool isGroup() const { return _isGroup; }
    bool isEnabled() const { return _isEnabled; }
    bool isChecked() const { return _isChecked; }
    const std::string& getShortcut() const { return _shortcut; }

    virtual void setTitle(const std::string& title) { _title = title; }
    virtual void setEnabled(bool enabled) { _isEnabled = enabled; }
    virtual void setChecked(bool checked) { _isChecked = checked; }
    virtual void setShortcut(const std::string& shortcut) { _shortcut = shortcut; }

protected:
    PlayerMenuItem() = default;

    std::string _menuId;
    std::string _title;
    int _order = 0;
    bool _isGroup = false;
    bool _isEnabled = true;
    bool _isChecked = false;
    std::string _shortcut;
};

class PlayerMenuServiceProtocol {
public:
    virtual ~PlayerMenuServiceProtocol() = default;
    // Adds an item below the item parentId ("" for the root); nullptr when menuId is taken or the
    // parent does not exist.
    virtual PlayerMenuItem* addItem(const std::string& menuId, const std::string& title, const std::string& parentId,
                                    int order = MAX_ORDER) = 0;
    virtual PlayerMenuItem* addItem(const std::string& menuId, const std::string& title) = 0;
    virtual PlayerMenuItem* getItem(const std::string& menuId) = 0;
    virtual bool removeItem(const std::string& menuId) = 0;
    virtual void setMenuBarEnabled(bool enabled) = 0;
};

class PlayerProtocol {
public:
    virtual ~PlayerProtocol();

    // The player made last, nullptr before one exists; purgeInstance deletes it.
    static PlayerProtocol* getInstance();
    static void purgeInstance();

    virtual PlayerMenuServiceProtocol* getMenuService() = 0;

protected:
    PlayerProtocol();

private:
    static PlayerProtocol* s_instance;
};

}  // namespace player
