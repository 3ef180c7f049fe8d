#include "ui/UIHelper.h"

#include "2d/Node.h"
#include "ui/UILayoutComponent.h"

namespace cocos2d {
namespace ui {

namespace {
bool s_layoutActive = true;
}

void Helper::changeLayoutSystemActiveState(bool active) { s_layoutActive = active; }

void Helper::doLayout(Node* root) {
    if (!s_layoutActive || root == nullptr) return;
    // A child without a layout component ends the walk down its branch. The list is copied: a
    // resized widget may rearrange its parent's children.
    const Vector<Node*> children(root->getChildren());
    for (Node* child : children) {
        if (auto* layout = dynamic_cast<LayoutComponent*>(child->getComponent(LayoutComponent::NAME))) {
            layout->refreshLayout();
        }
    }
}

}  // namespace ui
}  // namespace cocos2d
