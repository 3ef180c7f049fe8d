// The node loader: real editor files, the option rules as tables, dropped classes, the load
// callback, nested project nodes and hostile buffers.
#include <gtest/gtest.h>

#include <CSParseBinary_generated.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "2d/Node.h"
#include "TempFolder.h"
#include "2d/Sprite.h"
#include "base/AutoreleasePool.h"
#include "base/Log.h"
#include "platform/FileUtils.h"
#include "studio/CSLoader.h"
#include "ui/UIScale9Sprite.h"
#include "ui/UIListView.h"
#include "ui/UIScrollView.h"
#include "ui/UIWidgets.h"

using namespace cocos2d;

namespace {

// Folder of editor-made .csb fixtures, rooted at the build's CLIENT_FIXTURES_DIR.
const std::string kCsb = std::string(CLIENT_FIXTURES_DIR) + "/ui/csb/";

// One node of a test file.
struct NodeShape {
    std::string classname, name;
    float x = 0, y = 0;
    int tag = 0;
    std::vector<NodeShape> children;
    // Written as callBackName only when non-empty.
    std::string callback;
    std::string projectFile;  // for ProjectNode
    bool withColor = false;
    // csb::Color takes alpha first and then red, green, blue. The default is opaque white.
    csb::Color color{255, 255, 255, 255};
    bool withAnchor = false;
    // Written only when withAnchor is set, so other nodes have no anchorPoint field.
    csb::AnchorPoint anchor{0, 0};
    bool visible = true;
    uint8_t alpha = 255;
    int zOrder = 0;
    bool bare = false;  // no options table at all
};

// Children and strings are created before the builder opens the widget table, because FlatBuffers
// allows one open table at a time. An empty callback leaves a null offset, and that field is
// skipped. A bare node passes a null options offset, so its NodeTree has no options field.
flatbuffers::Offset<csb::NodeTree> build(flatbuffers::FlatBufferBuilder& b, const NodeShape& s) {
    std::vector<flatbuffers::Offset<csb::NodeTree>> kids;
    for (const NodeShape& c : s.children) kids.push_back(build(b, c));
    const auto children = b.CreateVector(kids);
    flatbuffers::Offset<csb::Options> options;
    if (!s.bare) {
        const auto name = b.CreateString(s.name);
        const auto cb = s.callback.empty() ? flatbuffers::Offset<flatbuffers::String>() : b.CreateString(s.callback);
        csb::WidgetOptionsBuilder w(b);
        w.add_name(name);
        const csb::Position pos(s.x, s.y);
        w.add_position(&pos);
        w.add_tag(s.tag);
        if (s.withColor) w.add_color(&s.color);
        if (s.withAnchor) w.add_anchorPoint(&s.anchor);
        w.add_visible(s.visible);
        w.add_alpha(s.alpha);
        w.add_zOrder(s.zOrder);
        if (!s.callback.empty()) w.add_callBackName(cb);
        const auto widget = w.Finish();
        flatbuffers::Offset<void> data = widget.Union();
        // Sprite, ProjectNode and SingleNode are wrapped in their own options table. Any other
        // class, including Mystery and Counted, gets the bare widget options.
        if (s.classname == "Sprite") {
            data = csb::CreateSpriteOptions(b, widget).Union();
        } else if (s.classname == "ProjectNode") {
            data = csb::CreateProjectNodeOptions(b, widget, b.CreateString(s.projectFile)).Union();
        } else if (s.classname == "SingleNode") {
            data = csb::CreateSingleNodeOptions(b, widget).Union();
        }
        // A hand-built Options table whose single field sits at vtable offset 4, the first slot.
        flatbuffers::uoffset_t start = b.StartTable();
        b.AddOffset(4, data);
        options = flatbuffers::Offset<csb::Options>(b.EndTable(start));
    }
    return csb::CreateNodeTree(b, b.CreateString(s.classname), children, options);
}

// Copies the finished bytes out, because the builder's buffer is freed when b leaves scope.
std::vector<unsigned char> fileOf(const NodeShape& root) {
    flatbuffers::FlatBufferBuilder b;
    const auto tree = build(b, root);
    const auto version = b.CreateString("2.1.0.0");
    b.Finish(csb::CreateCSParseBinary(b, version, 0, 0, tree));
    return std::vector<unsigned char>(b.GetBufferPointer(), b.GetBufferPointer() + b.GetSize());
}

// Copies the bytes into a Data and forwards the callback and preload flag to the in-memory
// overload of createNode.
Node* loadBytes(const std::vector<unsigned char>& bytes, const CSLoader::ccNodeLoadCallback& cb = nullptr,
                bool preload = false) {
    Data data;
    data.copy(bytes.data(), static_cast<ssize_t>(bytes.size()));
    return CSLoader::createNode(data, cb, preload);
}

NodeShape node(const std::string& cls, const std::string& name, int tag, std::vector<NodeShape> children = {}) {
    NodeShape s;
    s.classname = cls;
    s.name = name;
    s.tag = tag;
    s.children = std::move(children);
    return s;
}

// SetUp routes every log line into logs and keeps the previous sink. TearDown restores that sink
// and drains the current autorelease pool, so nodes built by one test do not outlive it.
class CSLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        _oldSink = setLogSink([this](const std::string& line) { logs.push_back(line); });
        ASSERT_FALSE(folder.path().empty());
    }
    void TearDown() override {
        setLogSink(_oldSink);
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
    std::string write(const std::string& name, const std::vector<unsigned char>& bytes) {
        std::ofstream(dir + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return dir + name;
    }
    // Counts matching lines, not occurrences: a line holding the text twice adds 1.
    int logsContaining(const std::string& text) const {
        int n = 0;
        for (const auto& l : logs) n += l.find(text) != std::string::npos;
        return n;
    }
    std::vector<std::string> logs;
    testkit::TempFolder folder{"csbtest"};
    const std::string dir = folder.path() + "/";

private:
    LogSink _oldSink;
};

// "depth class name x y tag" lines, depth first.
void describe(Node* n, int depth, std::vector<std::string>* out) {
    char line[256];
    std::snprintf(line, sizeof line, "%d %s %.1f %.1f %d", depth, n->getName().c_str(), n->getPositionX(),
                  n->getPositionY(), n->getTag());
    out->push_back(line);
    for (Node* c : n->getChildren()) describe(c, depth + 1, out);
}

// Pre-order search that returns the first match, including n itself. A null n gives null.
Node* findByName(Node* n, const std::string& name) {
    if (n == nullptr || n->getName() == name) return n;
    for (Node* c : n->getChildren())
        if (Node* found = findByName(c, name)) return found;
    return nullptr;
}

// The editor's class of a built node.
std::string editorClass(Node* n) {
    if (dynamic_cast<ui::ListView*>(n) != nullptr) return "ListView";
    if (dynamic_cast<ui::ScrollView*>(n) != nullptr) return "ScrollView";
    if (dynamic_cast<ui::Layout*>(n) != nullptr) return "Panel";
    if (dynamic_cast<ui::Button*>(n) != nullptr) return "Button";
    if (dynamic_cast<ui::Text*>(n) != nullptr) return "Text";
    if (dynamic_cast<ui::ImageView*>(n) != nullptr) return "ImageView";
    if (dynamic_cast<Sprite*>(n) != nullptr) return "Sprite";
    return "Node";
}

// "depth class name x y tag" lines, depth first.
void describeWithClass(Node* n, int depth, std::vector<std::string>* out) {
    char line[256];
    std::snprintf(line, sizeof line, "%d %s %s %.1f %.1f %d", depth, editorClass(n).c_str(), n->getName().c_str(),
                  n->getPositionX(), n->getPositionY(), n->getTag());
    out->push_back(line);
    for (Node* c : n->getChildren()) describeWithClass(c, depth + 1, out);
}

}  // namespace

// The expected trees list nodes depth first. A ScrollView's getChildren lists its inner
// container's children, so FileNode_1 and Button_2 appear at depth 2. FileNode_1 is reported as
// the Node root of Layer.csb and holds that file's Button_1.
TEST_F(CSLoaderTest, EditorFilesBuildTheirNodeTrees) {
    // A project node is built as its nested file's root (a Node) and holds that file's nodes.
    struct Case {
        const char* file;
        std::vector<std::string> tree;
    } cases[] = {
        {"ActionTimeline/Animation.csb", {"0 Node Node 0.0 0.0 162", "1 Sprite Sprite_1 -565.0 380.0 163"}},
        {"ActionTimeline/TestAnimation.csb",
         {"0 Node Scene 0.0 0.0 164", "1 Node ProjectNode_1 733.5 257.5 29", "2 Sprite Sprite_1 -565.0 380.0 163"}},
        {"ScrollViewAndButton/Layer.csb", {"0 Node Layer 0.0 0.0 3", "1 Button Button_1 29.0 29.0 4"}},
        {"ScrollViewAndButton/MainScene.csb",
         {"0 Node Scene 0.0 0.0 0", "1 ScrollView ScrollView_1 152.0 106.0 5", "2 Node FileNode_1 2.0 0.0 6",
          "3 Button Button_1 29.0 29.0 4", "2 Button Button_2 174.0 23.0 9"}},
        {"UIButton/res.csb",
         {"0 Node Scene 0.0 0.0 0", "1 Panel Panel_516 0.0 0.0 4", "2 Panel root_Panel 0.0 0.0 4",
          "3 Panel Panel 0.0 263.0 5", "3 Text UItest 240.0 307.0 6", "3 Panel background_Panel 38.0 75.0 8",
          "4 Panel Panel_Button 0.0 35.0 9", "5 Button Button_123 54.0 70.0 12", "5 Text Label_124 55.0 26.0 13",
          "4 Panel Panel_titlebutton 133.0 35.0 10", "5 Text Label_127 54.0 26.0 15",
          "5 Button Button_126 55.0 70.0 14", "4 Panel Panel_scale9 266.0 35.0 11", "5 Button Button_129 68.0 70.0 16",
          "5 Text Label_130 68.0 26.0 17", "3 Text back 436.0 22.0 7"}},
        {"UIListView/resV.csb",
         {"0 Node Scene 0.0 0.0 0", "1 Panel Panel_521 0.0 0.0 5", "2 Panel root_Panel 0.0 0.0 81",
          "3 Panel Panel 0.0 263.0 82", "3 Text UItest 240.0 310.0 88", "3 Panel background_Panel 39.0 76.0 83",
          "4 Panel Panel1 0.0 0.0 15", "5 Text Text1 67.0 20.0 18", "5 ListView ListView1 5.0 34.0 19",
          "4 Panel Panel2 134.0 0.0 20", "5 Text Text2 65.0 20.0 21", "5 ListView ListView2 5.0 34.0 22",
          "4 Panel Panel3 268.0 0.0 23", "5 Text Text3 64.0 20.0 24", "5 ListView ListView3 5.0 34.0 25",
          "3 Text back 436.0 22.0 87"}},
    };
    for (const Case& c : cases) {
        // Cleared per file, so the "no reader" count belongs to this file alone.
        logs.clear();
        Node* root = CSLoader::createNode(kCsb + c.file);
        ASSERT_NE(root, nullptr) << c.file;
        std::vector<std::string> tree;
        describeWithClass(root, 0, &tree);
        EXPECT_EQ(tree, c.tree) << c.file;
        EXPECT_EQ(logsContaining("no reader"), 0) << c.file;
    }
    // A scroll view holds its children in its inner container.
    Node* scene = CSLoader::createNode(kCsb + "ScrollViewAndButton/MainScene.csb");
    // Button_2 must be reachable through the inner container as well as through getChildByName on
    // the scroll view's own list.
    auto* scroll = dynamic_cast<ui::ScrollView*>(scene->getChildByName("ScrollView_1"));
    ASSERT_NE(scroll, nullptr);
    EXPECT_NE(scroll->getInnerContainer()->getChildByName("Button_2"), nullptr);
    // Images named by the file are found next to it.
    auto* button = dynamic_cast<ui::Button*>(findByName(CSLoader::createNode(kCsb + "UIButton/res.csb"), "Button_123"));
    ASSERT_NE(button, nullptr);
    // A positive original width means the button's normal image was loaded from disk.
    EXPECT_GT(button->getRendererNormal()->getOriginalSize().width, 0);
    // The sprite's image came from its file, so the sprite took the image's size.
    Node* anim = CSLoader::createNode(kCsb + "ActionTimeline/Animation.csb");
    auto* sprite = dynamic_cast<Sprite*>(anim->getChildByName("Sprite_1"));
    ASSERT_NE(sprite, nullptr);
    EXPECT_NE(sprite->getTexture(), nullptr);
    // A positive width means the sprite took the size of the texture it loaded.
    EXPECT_GT(sprite->getContentSize().width, 0);
}

TEST_F(CSLoaderTest, OptionRules) {
    NodeShape plainCentre = node("Node", "plainCentre", 1);
    plainCentre.withAnchor = true, plainCentre.anchor = csb::AnchorPoint(0.5f, 0.5f);
    NodeShape plainOther = node("Node", "plainOther", 2);
    plainOther.withAnchor = true, plainOther.anchor = csb::AnchorPoint(0.2f, 0.7f);
    NodeShape spriteCentre = node("Sprite", "spriteCentre", 3);
    spriteCentre.withAnchor = true, spriteCentre.anchor = csb::AnchorPoint(0.5f, 0.5f);
    NodeShape coloured = node("SingleNode", "coloured", 4);
    coloured.withColor = true, coloured.color = csb::Color(10, 20, 30, 40);  // a, r, g, b
    coloured.visible = false, coloured.alpha = 99, coloured.zOrder = 7;
    // Has no options table and an empty name, so it is found by its index, 4, below.
    NodeShape bare = node("Node", "", 0);
    bare.bare = true;
    Node* root = loadBytes(fileOf(node("Node", "root", 9, {plainCentre, plainOther, spriteCentre, coloured, bare})));
    ASSERT_NE(root, nullptr);
    // The bare child still counts, so all five file nodes are built.
    ASSERT_EQ(root->getChildrenCount(), 5);
    // (0.5, 0.5) is never written: a plain node keeps its own 0,0 and a sprite its 0.5,0.5.
    EXPECT_EQ(root->getChildByName("plainCentre")->getAnchorPoint(), Vec2(0, 0));
    EXPECT_EQ(root->getChildByName("plainOther")->getAnchorPoint(), Vec2(0.2f, 0.7f));
    EXPECT_EQ(root->getChildByName("spriteCentre")->getAnchorPoint(), Vec2(0.5f, 0.5f));
    Node* c = root->getChildByName("coloured");
    // The alpha of 10 does not reach the colour. Opacity comes from the separate alpha field, 99.
    EXPECT_EQ(c->getColor(), Color3B(20, 30, 40));
    EXPECT_FALSE(c->isVisible());
    EXPECT_EQ(c->getOpacity(), 99);
    EXPECT_EQ(c->getLocalZOrder(), 7);
    EXPECT_TRUE(c->isCascadeColorEnabled());
    EXPECT_TRUE(c->isCascadeOpacityEnabled());
    // Absent fields read as the defaults.
    Node* plain = root->getChildByName("plainCentre");
    EXPECT_EQ(plain->getColor(), Color3B(255, 255, 255));
    EXPECT_TRUE(plain->isVisible());
    EXPECT_EQ(plain->getOpacity(), 255);
    EXPECT_EQ(plain->getScaleX(), 1);
    // Children keep file order, so index 4 is the bare node.
    Node* b = root->getChildren().at(4);
    EXPECT_EQ(b->getPosition(), Vec2(0, 0));
    EXPECT_EQ(b->getAnchorPoint(), Vec2(0, 0));
}

// Mystery has no registered reader, so it and its child inner are dropped. Its sibling after is
// still built, and exactly one log line names the class.
TEST_F(CSLoaderTest, AClassWithoutAReaderDropsItsSubtreeWithOneLine) {
    Node* root = loadBytes(fileOf(node(
        "Node", "root", 0,
        {node("Node", "kept", 1), node("Mystery", "gone", 2, {node("Node", "inner", 3)}), node("Node", "after", 4)})));
    ASSERT_NE(root, nullptr);
    std::vector<std::string> names;
    for (Node* n : root->getChildren()) names.push_back(n->getName());
    EXPECT_EQ(names, (std::vector<std::string>{"kept", "after"}));
    EXPECT_EQ(logsContaining("'Mystery'"), 1);
}

// a2 has no callBackName, so the callback receives a null text and prints "(none)". The expected
// order shows that children are reported before their parent and the root is not reported.
TEST_F(CSLoaderTest, LoadCallbackReportsChildrenBeforeParentsNeverTheRoot) {
    NodeShape a = node("Node", "a", 1, {node("Node", "a1", 2), node("Sprite", "a2", 3)});
    a.callback = "onA";
    a.children[0].callback = "onA1";
    const auto bytes = fileOf(node("Node", "root", 0, {a, node("Node", "b", 4)}));
    std::vector<std::string> seen;
    auto cb = [&seen](Ref* object, const char* text) {
        seen.push_back(static_cast<Node*>(object)->getName() + ":" + (text != nullptr ? text : "(none)"));
    };
    ASSERT_NE(loadBytes(bytes, cb), nullptr);
    EXPECT_EQ(seen, (std::vector<std::string>{"a1:onA1", "a2:(none)", "a:onA", "b:(none)"}));
    seen.clear();
    // With preload set to true, the same file fires no callbacks.
    ASSERT_NE(loadBytes(bytes, cb, true), nullptr);
    EXPECT_TRUE(seen.empty());
}

// inner.csb is a root (tag 50, at 1, 2) with one child. The outer file names it through project
// node outerName (tag 7, at 30, 40) with its own child appended. It also has a project node self
// that names outer.csb itself.
TEST_F(CSLoaderTest, NestedProjectNodes) {
    NodeShape innerRoot = node("Node", "innerRoot", 50, {node("Node", "innerChild", 51)});
    innerRoot.x = 1, innerRoot.y = 2;
    write("inner.csb", fileOf(innerRoot));
    NodeShape project = node("ProjectNode", "outerName", 7, {node("Node", "appended", 8)});
    project.projectFile = "inner.csb";
    project.x = 30, project.y = 40;
    NodeShape selfNest = node("ProjectNode", "self", 9);
    selfNest.projectFile = "outer.csb";
    const std::string outer = write("outer.csb", fileOf(node("Node", "root", 0, {project, selfNest})));

    std::vector<std::string> seen;
    EXPECT_FALSE(CSLoader::isCreatingProjectNode());
    Node* root = CSLoader::createNode(outer, [&seen](Ref* o, const char*) {
        seen.push_back(static_cast<Node*>(o)->getName() + (CSLoader::isCreatingProjectNode() ? "+" : "-"));
    });
    EXPECT_FALSE(CSLoader::isCreatingProjectNode());
    ASSERT_NE(root, nullptr);
    // Inside the nested file only; the nested root is reported once, by the outer file, as the project node.
    EXPECT_EQ(seen, (std::vector<std::string>{"innerChild+", "appended-", "outerName-", "self-"}));
    std::vector<std::string> tree;
    describe(root, 0, &tree);
    // outerName keeps its own name, tag and position rather than innerRoot's. The appended child
    // follows innerChild. self is left with no children.
    EXPECT_EQ(tree, (std::vector<std::string>{"0 root 0.0 0.0 0", "1 outerName 30.0 40.0 7", "2 innerChild 0.0 0.0 51",
                                              "2 appended 0.0 0.0 8", "1 self 0.0 0.0 9"}));
    // The self-reference is refused with one line, and the rest of the tree is still built.
    EXPECT_EQ(logsContaining("nests a file already being built"), 1);
}

TEST_F(CSLoaderTest, AFileNamingItselfByAnotherSpellingIsRefusedAtTheFirstLevel) {
    // The symlink is created before x.csb exists and is written below, so link.csb resolves once
    // the file is there.
    std::filesystem::create_directory(dir + "sub");
    std::filesystem::create_symlink(dir + "x.csb", dir + "link.csb");
    // Four other ways to reach x.csb: a ./ prefix, a detour through sub, a doubled slash, and a
    // symlink.
    for (const char* spelling : {"./x.csb", "sub/../x.csb", ".//x.csb", "link.csb"}) {
        logs.clear();
        // Two references: were each followed, the tree would double at every level.
        NodeShape a = node("ProjectNode", "a", 1), b = node("ProjectNode", "b", 2);
        a.projectFile = b.projectFile = spelling;
        const std::string x = write("x.csb", fileOf(node("Node", "root", 0, {a, b})));
        Node* root = CSLoader::createNode(x);
        ASSERT_NE(root, nullptr) << spelling;
        std::vector<std::string> tree;
        describe(root, 0, &tree);
        EXPECT_EQ(tree, (std::vector<std::string>{"0 root 0.0 0.0 0", "1 a 0.0 0.0 1", "1 b 0.0 0.0 2"})) << spelling;
        // Each of the two references is refused once, giving two lines per spelling.
        EXPECT_EQ(logsContaining("nests a file already being built"), 2) << spelling;
    }
}

// Counts the nodes a load builds of the class "Counted".
class CountingReader : public NodeReaderProtocol {
public:
    explicit CountingReader(size_t* built) : _built(built) {}
    bool verifyOptions(flatbuffers::Verifier&, const flatbuffers::Table*) const override { return true; }
    Node* createNodeWithFlatBuffers(const flatbuffers::Table*) override {
        ++*_built;
        return Node::create();
    }
    const csb::WidgetOptions* nodeOptions(const flatbuffers::Table*) const override { return nullptr; }

private:
    size_t* _built;
};

// A root holding `fanOut` references to one table that holds `fanOut` references to one leaf: a
// few kilobytes that name fanOut squared nodes. `padding` bytes make the file larger.
std::vector<unsigned char> sharedTables(size_t fanOut, size_t padding) {
    flatbuffers::FlatBufferBuilder b;
    const auto cls = b.CreateString("Counted");
    const auto leaf = csb::CreateNodeTree(b, cls);
    const auto middle =
        csb::CreateNodeTree(b, cls, b.CreateVector(std::vector<flatbuffers::Offset<csb::NodeTree>>(fanOut, leaf)));
    const auto tree =
        csb::CreateNodeTree(b, cls, b.CreateVector(std::vector<flatbuffers::Offset<csb::NodeTree>>(fanOut, middle)));
    const auto version = b.CreateString(std::string(padding, 'v'));
    b.Finish(csb::CreateCSParseBinary(b, version, 0, 0, tree));
    return std::vector<unsigned char>(b.GetBufferPointer(), b.GetBufferPointer() + b.GetSize());
}

TEST_F(CSLoaderTest, ALoadBuildsNoMoreNodesThanItsBudget) {
    size_t built = 0;
    CSLoader::getInstance()->registReaderObject("Counted", new CountingReader(&built));
    // 40,401 nodes from 160 KB of tables: under the floor of 100,000.
    Node* root = loadBytes(sharedTables(200, 0));
    ASSERT_NE(root, nullptr);
    // 1 + 200 + 200 * 200 = 40201 nodes, under 100000.
    EXPECT_EQ(built, 40201u);
    EXPECT_EQ(root->getChildrenCount(), 200);
    // 160,401 nodes from 3 KB: refused once the floor is passed.
    built = 0;
    logs.clear();
    // With fanOut 400 there are 1 + 400 + 160000 = 160401 nodes. Building stops after exactly
    // 100000, the load returns null, and one line is logged.
    EXPECT_EQ(loadBytes(sharedTables(400, 0)), nullptr);
    EXPECT_EQ(built, 100000u);
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_NE(logs[0].find("builds more than 100000 nodes"), std::string::npos) << logs[0];
    // A file of 2.6 MB may build one node per 16 of its bytes.
    built = 0;
    logs.clear();
    PoolManager::getInstance()->getCurrentPool()->clear();
    // 2600000 bytes of padding allow at least 2600000 / 16 = 162500 nodes at one node per 16
    // bytes. That exceeds 160401, so the whole tree is built with no log line.
    EXPECT_NE(loadBytes(sharedTables(400, 2600000)), nullptr);
    EXPECT_EQ(built, 160401u);
    EXPECT_TRUE(logs.empty());
    PoolManager::getInstance()->getCurrentPool()->clear();

    // Project nodes fanning out over different files share the budget, each file counted once:
    // f0 names f1 four times, f1 names f2 four times, ... 4^9 leaves from ten small files.
    built = 0;
    logs.clear();
    // Files are written from f9 down. Each of f0 to f8 is a Counted root holding four ProjectNode
    // references to the next file, and f9 is a lone Counted node. That names 4^9 = 262144 Counted
    // leaves, far over 100000.
    for (int level = 9; level >= 0; --level) {
        NodeShape shape = node("Counted", "f" + std::to_string(level), level);
        if (level < 9) {
            for (int k = 0; k < 4; ++k) {
                NodeShape ref = node("ProjectNode", "ref", k);
                ref.projectFile = "f" + std::to_string(level + 1) + ".csb";
                shape.children.push_back(ref);
            }
        }
        write("f" + std::to_string(level) + ".csb", fileOf(shape));
    }
    EXPECT_EQ(CSLoader::createNode(dir + "f0.csb"), nullptr);
    EXPECT_LE(built, 100000u);
    EXPECT_EQ(logsContaining("builds more than 100000 nodes"), 1);
    PoolManager::getInstance()->getCurrentPool()->clear();
}

TEST_F(CSLoaderTest, TruncatedAndDamagedFilesGiveNoNodeAndOneLine) {
    const Data whole = FileUtils::getInstance()->getDataFromFile(kCsb + "UIButton/res.csb");
    ASSERT_FALSE(whole.isNull());
    const std::vector<unsigned char> bytes(whole.getBytes(), whole.getBytes() + whole.getSize());
    // Prefixes of length 1, 8, 15, and so on. A prefix may still load, but one that gives no node
    // must log exactly one line.
    for (size_t n = 1; n < bytes.size(); n += 7) {
        logs.clear();
        const std::vector<unsigned char> cut(bytes.begin(), bytes.begin() + static_cast<long>(n));
        Node* node = loadBytes(cut);
        if (node == nullptr) {
            EXPECT_EQ(logs.size(), 1u) << n;
        }
    }
    // Offsets pointing far outside the buffer.
    std::vector<unsigned char> damaged = bytes;
    // A fixed seed gives the same 200 damaged buffers on each run with a given rand. Each buffer
    // has four random bytes overwritten, and only the return of each load is required.
    srand(7);
    for (int i = 0; i < 200; ++i) {
        damaged = bytes;
        for (int k = 0; k < 4; ++k)
            damaged[static_cast<size_t>(rand()) % damaged.size()] = static_cast<unsigned char>(rand());
        // A pool per iteration drains whatever a damaged load built before the next buffer is
        // tried.
        AutoreleasePool pool;
        loadBytes(damaged);
    }
    logs.clear();
    EXPECT_EQ(CSLoader::createNode(dir + "missing.csb"), nullptr);
    EXPECT_EQ(CSLoader::createNode(kCsb + "UIButton/background.png"), nullptr);
    // A missing file and a PNG that is not a .csb each give no node and one line.
    EXPECT_EQ(logs.size(), 2u);
}
