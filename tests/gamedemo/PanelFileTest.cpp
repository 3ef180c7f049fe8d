// The default game's panel file, made from game/ui/panel.json when the client is built: it lies
// beside the client and the loader builds from it the tree the JSON describes, each class reading
// its own options (which shows the options landed in the slot the loader reads).
#include <gtest/gtest.h>

#include <CSParseBinary_generated.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <filesystem>
#include <string>
#include <vector>

#include "2d/Node.h"
#include "2d/Sprite.h"
#include "base/AutoreleasePool.h"
#include "platform/FileUtils.h"
#include "studio/CSLoader.h"
#include "ui/UILayout.h"
#include "ui/UIWidgets.h"

using namespace cocos2d;

namespace {

// The file the build writes from game/ui/panel.json, next to the client binary.
const std::string kPanelFile = std::string(CLIENT_BINARY_DIR) + "/bin/ui/panel.csb";

// The widget subclasses are tested before ui::Widget, which they derive from, so the most specific
// name is the one returned.
std::string classOf(Node* n) {
    if (dynamic_cast<ui::Button*>(n)) return "Button";
    if (dynamic_cast<ui::Text*>(n)) return "Text";
    if (dynamic_cast<ui::ImageView*>(n)) return "ImageView";
    if (dynamic_cast<ui::Layout*>(n)) return "Layout";
    if (dynamic_cast<ui::Widget*>(n)) return "Widget";
    if (dynamic_cast<Sprite*>(n)) return "Sprite";
    return "Node";
}

// "depth class name x,y tag callback", depth first.
void describe(Node* n, int depth, std::vector<std::string>* out) {
    // Stays empty for nodes that are not widgets, so their line ends in a space, as the expected
    // lines show.
    std::string callback;
    if (auto* w = dynamic_cast<ui::Widget*>(n)) callback = w->getCallbackName();
    char line[256];
    // %.0f rounds positions to whole numbers. snprintf cuts any line longer than the buffer.
    std::snprintf(line, sizeof line, "%d %s %s %.0f,%.0f %d %s", depth, classOf(n).c_str(), n->getName().c_str(),
                  n->getPositionX(), n->getPositionY(), n->getTag(), callback.c_str());
    out->push_back(line);
    for (Node* c : n->getChildren()) describe(c, depth + 1, out);
}

// One node as the file holds it: its class and what that class's own options table says, read
// through the untyped first slot of Options as the loader reads it.
void readTree(const csb::NodeTree* t, int depth, std::vector<std::string>* out) {
    // A node without a classname gives an empty class, which matches none of the branches below.
    const std::string cls = t->classname() != nullptr ? t->classname()->str() : "";
    const auto* options = reinterpret_cast<const flatbuffers::Table*>(t->options());
    // In a flatbuffers table, vtable offset 4 is the first field. The loader reads every class's
    // options from that slot whatever type the file declares, so each branch casts it the same
    // way.
    const auto* data = options != nullptr ? options->GetPointer<const flatbuffers::Table*>(4) : nullptr;
    std::string what = "no options";
    auto text = [](const flatbuffers::String* s) { return s != nullptr ? s->str() : std::string("-"); };
    auto name = [&text](const csb::WidgetOptions* w) { return w != nullptr ? text(w->name()) : std::string("-"); };
    // A missing slot, or a class not handled below, leaves "no options" on the line.
    if (data != nullptr) {
        if (cls == "Node") {
            // A Node's slot holds WidgetOptions directly, with no wrapping options table.
            what = name(reinterpret_cast<const csb::WidgetOptions*>(data));
        } else if (cls == "Panel") {
            const auto* o = reinterpret_cast<const csb::PanelOptions*>(data);
            what = name(o->widgetOptions()) + " colorType=" + std::to_string(o->colorType()) +
                   " opacity=" + std::to_string(o->bgColorOpacity());
        } else if (cls == "ImageView") {
            const auto* o = reinterpret_cast<const csb::ImageViewOptions*>(data);
            // An absent fileNameData prints "-" instead of reading through null.
            what = name(o->widgetOptions()) + " " + (o->fileNameData() ? text(o->fileNameData()->path()) : "-");
        } else if (cls == "Text") {
            const auto* o = reinterpret_cast<const csb::TextOptions*>(data);
            what = name(o->widgetOptions()) + " '" + text(o->text()) + "' " + std::to_string(o->fontSize());
        } else if (cls == "Button") {
            const auto* o = reinterpret_cast<const csb::ButtonOptions*>(data);
            what = name(o->widgetOptions()) + " '" + text(o->text()) + "' " +
                   (o->normalData() ? text(o->normalData()->path()) : "-") + " " +
                   (o->widgetOptions() ? text(o->widgetOptions()->callBackName()) : "-");
        } else if (cls == "Sprite") {
            const auto* o = reinterpret_cast<const csb::SpriteOptions*>(data);
            what = name(o->nodeOptions()) + " " + (o->fileNameData() ? text(o->fileNameData()->path()) : "-");
        }
    }
    // Depth-first order matches describe, so the two expected lists line up node for node.
    out->push_back(std::to_string(depth) + " " + cls + " " + what);
    if (t->children() != nullptr)
        for (const csb::NodeTree* c : *t->children()) readTree(c, depth + 1, out);
}

class PanelFile : public ::testing::Test {
protected:
    void SetUp() override {
        // The file names its images as the game does: below res/.
        FileUtils::getInstance()->addSearchPath(std::string(CLIENT_SOURCE_DIR) + "/game/res");
    }
    // Clears the autorelease pool so objects autoreleased during the test are released before the
    // next one.
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }
};

TEST_F(PanelFile, HoldsEachClassOptionsWhereTheLoaderReadsThem) {
    std::ifstream in(kPanelFile, std::ios::binary);
    // The extra parentheses make this a variable rather than a function declaration.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty()) << kPanelFile;
    flatbuffers::Verifier verifier(bytes.data(), bytes.size());
    // The buffer is verified before any accessor runs, so a malformed file fails here instead of
    // being read past its end.
    ASSERT_TRUE(csb::VerifyCSParseBinaryBuffer(verifier));
    const csb::CSParseBinary* file = csb::GetCSParseBinary(bytes.data());
    ASSERT_NE(file->version(), nullptr);
    EXPECT_EQ(file->version()->str(), "2.1.0.0");
    std::vector<std::string> tree;
    readTree(file->nodeTree(), 0, &tree);
    // colorType=1 here is the SOLID background type that the built Layout reports in the next
    // test.
    EXPECT_EQ(tree, (std::vector<std::string>{
                        "0 Node Root",
                        "1 Panel MainPanel colorType=1 opacity=220",
                        "2 ImageView Badge demo/piece1.png",
                        "2 Text Title 'A panel from a node file' 20",
                        "2 Text Status 'Press a button' 16",
                        "2 Button PlayButton 'Play' demo/piece1.png onPlay",
                        "2 Button InfoButton 'Info' demo/piece2.png onInfo",
                        "2 Sprite GemLeft demo/piece2.png",
                        "2 Sprite GemRight demo/piece2.png",
                    }));
}

TEST_F(PanelFile, BuildsTheTreeItsJsonDescribes) {
    ASSERT_TRUE(std::filesystem::exists(kPanelFile)) << kPanelFile;
    Node* root = CSLoader::createNode(kPanelFile);
    ASSERT_NE(root, nullptr);
    std::vector<std::string> tree;
    describe(root, 0, &tree);
    // The Panel class is built as a ui::Layout. Tags 10 to 17 and the callback names come from the
    // file.
    EXPECT_EQ(tree, (std::vector<std::string>{
                        "0 Node Root 0,0 0 ",
                        "1 Layout MainPanel 40,240 10 ",
                        "2 ImageView Badge 28,212 11 ",
                        "2 Text Title 190,212 12 ",
                        "2 Text Status 180,160 13 ",
                        "2 Button PlayButton 100,100 14 onPlay",
                        "2 Button InfoButton 260,100 15 onInfo",
                        "2 Sprite GemLeft 40,36 16 ",
                        "2 Sprite GemRight 320,36 17 ",
                    }));

    // Fields past each table's first slot, read by the class's own reader.
    Node* panelNode = root->getChildByName("MainPanel");
    auto* panel = dynamic_cast<ui::Layout*>(panelNode);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getContentSize(), Size(360, 240));
    EXPECT_EQ(panel->getAnchorPoint(), Vec2(0, 0));
    EXPECT_EQ(panel->getBackGroundColorType(), ui::Layout::BackGroundColorType::SOLID);
    EXPECT_EQ(panel->getBackGroundColor(), Color3B(36, 48, 72));
    EXPECT_EQ(panel->getBackGroundColorOpacity(), 220);
    EXPECT_TRUE(panel->isClippingEnabled());

    auto* title = dynamic_cast<ui::Text*>(panel->getChildByName("Title"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->getString(), "A panel from a node file");
    EXPECT_EQ(title->getFontSize(), 20);
    // The Text's text colour is set while the node's own colour stays white.
    EXPECT_EQ(title->getTextColor(), Color4B(255, 224, 128, 255));  // the node itself stays white

    auto* play = dynamic_cast<ui::Button*>(panel->getChildByName("PlayButton"));
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->getTitleText(), "Play");
    EXPECT_EQ(play->getCallbackType(), "Click");
    EXPECT_TRUE(play->isScale9Enabled());
    EXPECT_TRUE(play->isTouchEnabled());

    auto* gem = dynamic_cast<Sprite*>(panel->getChildByName("GemRight"));
    ASSERT_NE(gem, nullptr);
    EXPECT_NE(gem->getTexture(), nullptr);
    EXPECT_TRUE(gem->isFlippedX());
    // Scale and the X flip sit past the first slot, so this shows that SpriteOptions was read by
    // the Sprite reader.
    EXPECT_EQ(gem->getScale(), 4);
}

// csbpack takes what flatc wrote with csbjson.fbs and refuses what the loader would misread.
TEST_F(PanelFile, CsbpackPacksMatchingOptionsAndRefusesOthers) {
    const std::filesystem::path dir = std::filesystem::path(CLIENT_BINARY_DIR) / "csbpack-test";
    // The directory is cleared first so no output from an earlier run counts.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string source = CLIENT_SOURCE_DIR;
    // flatc -b writes a binary named after the input's base name, so t.json becomes t.bin in dir.
    const std::string flatc = "flatc -b --no-warnings -I " + source + "/engine/studio -o " + dir.string() + " " +
                              source + "/tools/csbjson.fbs ";
    const std::string csbpack = std::string(CLIENT_BINARY_DIR) + "/bin/csbpack ";
    struct Case {
        const char* what;
        const char* json;  // null: bytes that are no node file
        bool packs;
        const char* root;  // the built root's name, when the loader builds one
    } cases[] = {
        {"matching class", R"({nodeTree: {classname: "Sprite", options: {data_type: "Sprite",
            data: {nodeOptions: {name: "S", tag: 3}}}}})",
         true, "S"},
        {"the custom class names the options", R"({nodeTree: {classname: "Sprite", customClassName: "SingleNode",
            options: {data_type: "SingleNode", data: {nodeOptions: {name: "C"}}}}})",
         true, "C"},
        {"a class of the game's own takes any options", R"({nodeTree: {classname: "Node", customClassName: "Gem",
            options: {data_type: "Sprite", data: {nodeOptions: {name: "G"}}}}})",
         true, nullptr},
        {"another class's options", R"({nodeTree: {classname: "Node", children: [{classname: "Button",
            options: {data_type: "Text", data: {text: "x"}}}]}})",
         false, nullptr},
        {"options of the class the custom one hides", R"({nodeTree: {classname: "Sprite", customClassName: "Node",
            options: {data_type: "Sprite", data: {nodeOptions: {name: "H"}}}}})",
         false, nullptr},
        {"not a node file", nullptr, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bin = (dir / "t.bin").string(), out = (dir / "t.csb").string();
        // Both files are removed for each case, so a case can only see what it produced itself.
        std::filesystem::remove(bin);
        std::filesystem::remove(out);
        if (c.json != nullptr) {
            std::ofstream(dir / "t.json") << c.json;
            ASSERT_EQ(std::system((flatc + (dir / "t.json").string()).c_str()), 0);
        } else {
            // Bytes that are no node file. csbpack must refuse them.
            std::ofstream(bin, std::ios::binary) << "\x08\x00\x00\x00garbage!";
        }
        // csbpack's error output is discarded. An exit status of 0 means packed, and a refusal
        // must also leave no output file.
        const int status = std::system((csbpack + bin + " " + out + " 2>/dev/null").c_str());
        EXPECT_EQ(status == 0, c.packs);
        EXPECT_EQ(std::filesystem::exists(out), c.packs);
        // Only the cases that name a root are loaded. The game's own class packs, but its root is
        // not checked.
        if (c.root != nullptr) {
            Node* root = CSLoader::createNode(out);
            ASSERT_NE(root, nullptr);
            EXPECT_EQ(root->getName(), c.root);
        }
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
