// The loader's layout step: every node carries the editor's extension data, layout tables become
// layout components set as the editor's readers set them, and a file built for the visible size
// is laid out again for it.
#include <gtest/gtest.h>

#include <CSParseBinary_generated.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "../engine/EngineTestKit.h"
#include "TempFolder.h"
#include "studio/CSLoader.h"
#include "studio/ComExtensionData.h"
#include "ui/UILayoutComponent.h"

using namespace cocos2d;
using ui::LayoutComponent;

namespace {

// One LayoutComponentTable, field for field.
struct Layout {
    // Field order matches the argument order of CreateLayoutComponentTable in build. Defaults are
    // all off, zero, or an empty edge text.
    bool xPercentOn = false, yPercentOn = false;
    float xPercent = 0, yPercent = 0;
    bool widthPercentOn = false, heightPercentOn = false;
    float widthPercent = 0, heightPercent = 0;
    bool stretchWidth = false, stretchHeight = false;
    std::string horizontalEdge, verticalEdge;
    float left = 0, right = 0, top = 0, bottom = 0;
};

// One node handed to build. Only the classnames "ProjectNode", "Panel" and "Button" get their own
// options table there. Any other classname gets the bare widget options.
struct Shape {
    std::string classname = "Node", name;
    Vec2 position;
    Size size;
    Vec2 anchor;  // (0.5, 0.5) is what the editor writes for "none given"
    std::string customProperty;
    int actionTag = 0;
    // When empty, build writes no layout table and the node's widget options have no
    // layoutComponent field.
    std::optional<Layout> layout;
    // Read by build only when classname is "ProjectNode".
    std::string projectFile;
    std::vector<Shape> children;
};

// Children are built first, and every string and the layout table are created before
// WidgetOptionsBuilder starts. This order is required because FlatBuffers cannot create another
// object while a table is open.
flatbuffers::Offset<csb::NodeTree> build(flatbuffers::FlatBufferBuilder& b, const Shape& s) {
    std::vector<flatbuffers::Offset<csb::NodeTree>> kids;
    for (const Shape& c : s.children) kids.push_back(build(b, c));
    const auto children = b.CreateVector(kids);
    flatbuffers::Offset<csb::LayoutComponentTable> layout;
    if (s.layout) {
        const Layout& l = *s.layout;
        layout = csb::CreateLayoutComponentTable(b, l.xPercentOn, l.yPercentOn, l.xPercent, l.yPercent,
                                                 l.widthPercentOn, l.heightPercentOn, l.widthPercent, l.heightPercent,
                                                 l.stretchWidth, l.stretchHeight, b.CreateString(l.horizontalEdge),
                                                 b.CreateString(l.verticalEdge), l.left, l.right, l.top, l.bottom);
    }
    const auto name = b.CreateString(s.name);
    const auto custom = b.CreateString(s.customProperty);
    csb::WidgetOptionsBuilder w(b);
    w.add_name(name);
    w.add_actionTag(s.actionTag);
    // Position, size and anchor are inline structs copied into the table. The anchor is always
    // written, even as (0.5, 0.5).
    const csb::Position pos(s.position.x, s.position.y);
    w.add_position(&pos);
    const csb::FlatSize size(s.size.width, s.size.height);
    w.add_size(&size);
    const csb::AnchorPoint anchor(s.anchor.x, s.anchor.y);
    w.add_anchorPoint(&anchor);
    w.add_customProperty(custom);
    // The layout offset is added only when a table was built, because the default offset is null.
    if (s.layout) w.add_layoutComponent(layout);
    const auto widget = w.Finish();
    // By default, the options payload is the bare WidgetOptions. For the three named classes, the
    // widget is wrapped in that class's table; for example, ProjectNodeOptions also carries the
    // nested file name.
    flatbuffers::Offset<void> data = widget.Union();
    if (s.classname == "ProjectNode")
        data = csb::CreateProjectNodeOptions(b, widget, b.CreateString(s.projectFile)).Union();
    else if (s.classname == "Panel")
        data = csb::CreatePanelOptions(b, widget).Union();
    else if (s.classname == "Button")
        data = csb::CreateButtonOptions(b, widget).Union();
    // The Options table is built by hand with its single field at vtable offset 4, which is the
    // first field slot, holding the payload.
    const flatbuffers::uoffset_t start = b.StartTable();
    b.AddOffset(4, data);
    const flatbuffers::Offset<csb::Options> options(b.EndTable(start));
    return csb::CreateNodeTree(b, b.CreateString(s.classname), children, options);
}

// Leaves classname as "Node", customProperty empty and actionTag 0. Callers set those fields
// afterwards when needed.
Shape shape(const std::string& name, Vec2 position, Size size, Vec2 anchor, std::optional<Layout> layout = {},
            std::vector<Shape> children = {}) {
    Shape s;
    s.name = name;
    s.position = position;
    s.size = size;
    s.anchor = anchor;
    s.layout = std::move(layout);
    s.children = std::move(children);
    return s;
}

// SetUp gives a 800 x 600 window with an 800 x 600 SHOW_ALL design resolution. The expectations
// below use 800 x 600 as the visible size.
class CSLoaderLayoutTest : public enginetest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        GLView* view = GLView::createWithRect("csb", Rect(0, 0, 800, 600));
        view->setDesignResolutionSize(800, 600, ResolutionPolicy::SHOW_ALL);
        director->setOpenGLView(view);
        ASSERT_FALSE(folder.path().empty());
    }
    std::string write(const std::string& file, const Shape& root) {
        flatbuffers::FlatBufferBuilder b;
        const auto tree = build(b, root);
        const auto version = b.CreateString("2.1.0.0");
        b.Finish(csb::CreateCSParseBinary(b, version, 0, 0, tree));
        std::ofstream(dir + file, std::ios::binary)
            .write(reinterpret_cast<const char*>(b.GetBufferPointer()), static_cast<std::streamsize>(b.GetSize()));
        return dir + file;
    }
    // folder is declared before dir, so it is constructed first; dir's initialiser reads
    // folder.path().
    testkit::TempFolder folder{"csblayout"};
    const std::string dir = folder.path() + "/";
};

// Returns null when the node has no component under that name or the component has another type.
ComExtensionData* extensionOf(Node* n) {
    return dynamic_cast<ComExtensionData*>(n->getComponent(ComExtensionData::COMPONENT_NAME));
}
LayoutComponent* layoutOf(Node* n) { return dynamic_cast<LayoutComponent*>(n->getComponent("__ui_layout")); }

// A 960 x 640 editor screen holding a bar pinned top right, a box centred at half the width and a
// quarter of the height, a strip stretched between side margins with a child at its right end,
// and a node without a layout table.
Shape screen() {
    Layout topRight;
    topRight.horizontalEdge = "RightEdge", topRight.verticalEdge = "TopEdge";
    topRight.right = 10, topRight.top = 20;
    Layout centred;
    centred.horizontalEdge = centred.verticalEdge = "BothEdge";
    // In the 960 x 640 editor screen, these percents place the box at 480, 320 and size it 480 x
    // 160.
    centred.xPercent = centred.yPercent = 0.5f;
    centred.widthPercentOn = centred.heightPercentOn = true;
    centred.widthPercent = 0.5f, centred.heightPercent = 0.25f;
    Layout strip;
    strip.horizontalEdge = "BothEdge", strip.verticalEdge = "BottomEdge";
    strip.stretchWidth = true;
    // The editor width of 910 is 960 - 20 - 30.
    strip.left = 20, strip.right = 30, strip.bottom = 5;
    Layout atRightEnd;
    // A percent of 1 puts the child at its parent's full width. In the editor file that is 910,
    // the strip's saved width.
    atRightEnd.xPercentOn = true, atRightEnd.xPercent = 1;
    Shape end = shape("end", {910, 0}, {8, 8}, {0, 0}, atRightEnd);
    end.customProperty = "end-prop", end.actionTag = 42;
    // The root has no layout table, so it must end up without a layout component.
    Shape root = shape(
        "root", {0, 0}, {960, 640}, {0, 0}, std::nullopt,
        {shape("bar", {950, 620}, {100, 50}, {1, 1}, topRight),
         // (0.5, 0.5) is not applied to a plain node, which keeps its anchor at 0,0.
         shape("box", {480, 320}, {480, 160}, {0.5f, 0.5f}, centred),
         shape("strip", {20, 5}, {910, 40}, {0.2f, 0}, strip, {end}), shape("plain", {123, 45}, {10, 10}, {0, 0})});
    root.customProperty = "root-prop";
    return root;
}

TEST_F(CSLoaderLayoutTest, AFileBuiltForTheVisibleSizeIsLaidOutForIt) {
    const std::string file = write("screen.csb", screen());
    Node* root = CSLoader::createNodeWithVisibleSize(file);
    ASSERT_NE(root, nullptr);
    // Only the root is resized, from 960 x 640 to the visible 800 x 600.
    EXPECT_EQ(root->getContentSize(), Size(800, 600));
    Node* bar = root->getChildByName("bar");
    // The right and top edges are pinned with margins 10 and 20. With anchor (1, 1), the position
    // is the margin inside the corner: 790, 580. The size stays 100 x 50.
    EXPECT_EQ(bar->getPosition(), Vec2(800 - 10, 600 - 20));
    EXPECT_EQ(bar->getContentSize(), Size(100, 50));
    Node* box = root->getChildByName("box");
    // The anchor stays 0, 0, yet the position is 0.5 of 800 x 600. The size is 0.5 x 800 by 0.25 x
    // 600, which gives 400 x 150.
    EXPECT_EQ(box->getAnchorPoint(), Vec2(0, 0));
    EXPECT_EQ(box->getPosition(), Vec2(400, 300));
    EXPECT_EQ(box->getContentSize(), Size(400, 150));
    Node* strip = root->getChildByName("strip");
    // The stretched width is 800 - 20 - 30 = 750. x is the left margin plus the anchor's share of
    // that width: 20 + 0.2 * 750 = 170. y is the bottom margin, 5.
    EXPECT_FLOAT_EQ(strip->getContentSize().width, 800 - 20 - 30);
    EXPECT_FLOAT_EQ(strip->getPositionX(), 20 + 0.2f * 750);
    EXPECT_FLOAT_EQ(strip->getPositionY(), 5);
    // Laid out inside its parent's new width.
    Node* end = strip->getChildByName("end");
    // 1 x 750 = 750, where the saved position was 910.
    EXPECT_FLOAT_EQ(end->getPositionX(), 750);
    Node* plain = root->getChildByName("plain");
    // Without a table, the node's saved position is kept.
    EXPECT_EQ(plain->getPosition(), Vec2(123, 45));
    EXPECT_EQ(layoutOf(plain), nullptr);
    EXPECT_EQ(layoutOf(root), nullptr);

    // Every node carries its extension data, empty when the editor gave none.
    ASSERT_NE(extensionOf(end), nullptr);
    // Property and tag come straight from the strip's child in the file.
    EXPECT_EQ(extensionOf(end)->getCustomProperty(), "end-prop");
    EXPECT_EQ(extensionOf(end)->getActionTag(), 42);
    EXPECT_EQ(extensionOf(root)->getCustomProperty(), "root-prop");
    ASSERT_NE(extensionOf(plain), nullptr);
    EXPECT_EQ(extensionOf(plain)->getCustomProperty(), "");
    EXPECT_EQ(extensionOf(plain)->getActionTag(), 0);

    // A plain build keeps the editor's positions until someone lays the tree out.
    Node* asSaved = CSLoader::createNode(file);
    ASSERT_NE(asSaved, nullptr);
    EXPECT_EQ(asSaved->getChildByName("bar")->getPosition(), Vec2(950, 620));
    EXPECT_EQ(asSaved->getContentSize(), Size(960, 640));
}

TEST_F(CSLoaderLayoutTest, LayoutTablesBecomeComponentsWithTheReadersPrecedence) {
    using H = LayoutComponent::HorizontalEdge;
    using V = LayoutComponent::VerticalEdge;
    struct Case {
        const char* name;
        Layout table;
        H h;
        V v;
        bool xPercentOn, widthPercentOn, stretchWidth;
    };
    // Every table carries the same percents (0.3, 0.4) and margins (1 to 4), so only the edge
    // texts and the three flags vary between cases.
    auto table = [](const char* h, const char* v, bool xPercentOn, bool widthPercentOn, bool stretchWidth) {
        Layout l;
        l.horizontalEdge = h, l.verticalEdge = v;
        l.xPercentOn = xPercentOn, l.widthPercentOn = widthPercentOn, l.stretchWidth = stretchWidth;
        l.xPercent = 0.3f, l.widthPercent = 0.4f;
        l.left = 1, l.right = 2, l.top = 3, l.bottom = 4;
        return l;
    };
    // Each case pairs the flags written with the flags expected. For example, in the first case,
    // LeftEdge with xPercentOn true gives xPercentOn false. In the stretch case, widthPercentOn
    // and stretchWidth both true give only stretchWidth.
    const Case cases[] = {
        {"an edge replaces the percent position", table("LeftEdge", "TopEdge", true, false, false), H::Left, V::Top,
         false, false, false},
        {"BothEdge is the centre", table("BothEdge", "BothEdge", false, false, false), H::Center, V::Center, false,
         false, false},
        {"right and bottom", table("RightEdge", "BottomEdge", false, false, false), H::Right, V::Bottom, false, false,
         false},
        {"no edge keeps the percent position", table("", "", true, false, false), H::None, V::None, true, false, false},
        {"an unknown edge text is no edge", table("Middle", "Up", true, false, false), H::None, V::None, true, false,
         false},
        {"stretching, set after the percent size, wins", table("", "", false, true, true), H::None, V::None, false,
         false, true},
        {"a percent size alone", table("", "", false, true, false), H::None, V::None, false, true, false},
    };
    for (const Case& c : cases) {
        // Each case overwrites the same one.csb. The root has no table, so only the child n must
        // carry a component.
        Node* root = CSLoader::createNode(write("one.csb", shape("root", {}, {960, 640}, {0, 0}, std::nullopt,
                                                                 {shape("n", {}, {10, 10}, {0, 0}, c.table)})));
        ASSERT_NE(root, nullptr) << c.name;
        LayoutComponent* l = layoutOf(root->getChildByName("n"));
        ASSERT_NE(l, nullptr) << c.name;
        EXPECT_EQ(l->getHorizontalEdge(), c.h) << c.name;
        EXPECT_EQ(l->getVerticalEdge(), c.v) << c.name;
        EXPECT_EQ(l->isPositionPercentXEnabled(), c.xPercentOn) << c.name;
        EXPECT_EQ(l->isPercentWidthEnabled(), c.widthPercentOn) << c.name;
        EXPECT_EQ(l->isStretchWidthEnabled(), c.stretchWidth) << c.name;
        // The values are expected unchanged even in cases where their flag ends up off.
        EXPECT_FLOAT_EQ(l->getPositionPercentX(), 0.3f) << c.name;
        EXPECT_FLOAT_EQ(l->getPercentWidth(), 0.4f) << c.name;
        EXPECT_EQ(
            std::vector<float>({l->getLeftMargin(), l->getRightMargin(), l->getTopMargin(), l->getBottomMargin()}),
            std::vector<float>({1, 2, 3, 4}))
            << c.name;
    }
}

// The nested root saves "inner" and 5, and the project node saves "outer" and 6; the built node
// must carry the outer pair.
TEST_F(CSLoaderLayoutTest, AProjectNodesOptionsReplaceTheNestedRootsData) {
    Shape inner = shape("innerRoot", {}, {100, 100}, {0, 0});
    inner.customProperty = "inner", inner.actionTag = 5;
    write("inner.csb", inner);
    Layout pinned;
    pinned.horizontalEdge = "RightEdge";
    pinned.right = 50;
    Shape project = shape("project", {0, 0}, {100, 100}, {0, 0}, pinned);
    project.classname = "ProjectNode";
    project.projectFile = "inner.csb";
    project.customProperty = "outer", project.actionTag = 6;
    Node* root = CSLoader::createNodeWithVisibleSize(
        write("outer.csb", shape("root", {}, {960, 640}, {0, 0}, std::nullopt, {project})));
    ASSERT_NE(root, nullptr);
    Node* nested = root->getChildByName("project");
    ASSERT_NE(extensionOf(nested), nullptr);
    EXPECT_EQ(extensionOf(nested)->getCustomProperty(), "outer");
    EXPECT_EQ(extensionOf(nested)->getActionTag(), 6);
    // The right edge is pinned with margin 50, width 100 and anchor 0: x = 800 - 50 - 100 = 650.
    EXPECT_FLOAT_EQ(nested->getPositionX(), 800 - 50 - 100);
}

// Widgets take the same last step as plain nodes, after their own size is set.
TEST_F(CSLoaderLayoutTest, WidgetsCarryExtensionDataAndLayoutComponents) {
    Layout topRight;
    topRight.horizontalEdge = "RightEdge", topRight.verticalEdge = "TopEdge";
    topRight.right = 10, topRight.top = 20;
    Layout stretched;
    stretched.horizontalEdge = "BothEdge";
    stretched.stretchWidth = true;
    stretched.left = stretched.right = 15;
    Shape button = shape("ok", {900, 600}, {60, 30}, {1, 1}, topRight);
    button.classname = "Button";
    button.customProperty = "button-prop", button.actionTag = 7;
    Shape panel = shape("strip", {15, 0}, {930, 40}, {0, 0}, stretched);
    panel.classname = "Panel";
    Node* root = CSLoader::createNodeWithVisibleSize(
        write("widgets.csb", shape("root", {}, {960, 640}, {0, 0}, std::nullopt, {button, panel})));
    ASSERT_NE(root, nullptr);
    Node* ok = root->getChildByName("ok");
    ASSERT_NE(ok, nullptr);
    ASSERT_NE(layoutOf(ok), nullptr);
    EXPECT_EQ(ok->getPosition(), Vec2(800 - 10, 600 - 20));
    ASSERT_NE(extensionOf(ok), nullptr);
    EXPECT_EQ(extensionOf(ok)->getCustomProperty(), "button-prop");
    EXPECT_EQ(extensionOf(ok)->getActionTag(), 7);
    Node* strip = root->getChildByName("strip");
    ASSERT_NE(strip, nullptr);
    // The panel's saved width of 930 is 960 - 15 - 15. In the 800-wide screen it becomes 770, and
    // with anchor 0 it starts at the left margin, 15.
    EXPECT_FLOAT_EQ(strip->getContentSize().width, 800 - 15 - 15);
    EXPECT_FLOAT_EQ(strip->getPositionX(), 15);
}

}  // namespace
