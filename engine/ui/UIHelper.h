// Tree-wide ui utilities.
#pragma once

namespace cocos2d {

class Node;

namespace ui {

class Helper {
public:
    // Refreshes the layout component of each child of root; each refresh goes on into that
    // child's own children, so a tree whose nodes all carry components is laid out whole.
    static void doLayout(Node* root);
    // Switches doLayout off (false) or back on, for every tree.
    static void changeLayoutSystemActiveState(bool active);
};

}  // namespace ui
}  // namespace cocos2d
