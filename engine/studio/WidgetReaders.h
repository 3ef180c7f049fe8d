// The node loader's readers of the ui widget classes (ImageView, Text, TextBMFont, Button, CheckBox,
// LoadingBar, Layout, ScrollView, ListView), applying their options as the editor's readers do.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace csb {
struct WidgetOptions;
}

namespace cocos2d {

class NodeReaderProtocol;

namespace ui {
class Widget;
}

// The options every widget shares: anchor 0,0 first, then size, tag, action tag, touch, name,
// position, scale, rotation, visible, z order, colour, opacity, the saved anchor (even 0.5,0.5),
// flips and the callback name and type. Absent options read as the editor's defaults.
void setWidgetPropsWithFlatBuffers(ui::Widget* widget, const csb::WidgetOptions* options);

// One reader per widget class, keyed by the class name as the loader sees it after renaming.
std::vector<std::pair<std::string, std::unique_ptr<NodeReaderProtocol>>> createWidgetReaders();

}  // namespace cocos2d
