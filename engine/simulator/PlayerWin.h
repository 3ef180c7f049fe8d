// The player of the game window: creates the window's menu service and becomes the instance
// that PlayerProtocol::getInstance returns.
#pragma once

#include <memory>

#include "platform/win32/Win32.h"
#include "simulator/PlayerMenuServiceWin.h"
#include "simulator/PlayerProtocol.h"

namespace player {

class PlayerWin : public PlayerProtocol {
public:
    // The new player replaces (and deletes) any earlier one as the instance.
    static PlayerWin* createWithHwnd(HWND hWnd);
    ~PlayerWin() override;

    PlayerMenuServiceProtocol* getMenuService() override { return _menuService.get(); }
    HWND getWindowHandle() const { return _hwnd; }

private:
    explicit PlayerWin(HWND hWnd);

    HWND _hwnd;
    std::unique_ptr<PlayerMenuServiceWin> _menuService;
};

}  // namespace player
