// The node loader's widget readers: options per class as tables of small generated files, the
// anchor rule that differs between plain nodes and widgets, list view items, and hostile tables.
#include <gtest/gtest.h>

#include <CSParseBinary_generated.h>

#include <functional>
#include <string>
#include <vector>

#include "2d/Label.h"
#include "2d/SpriteFrame.h"
#include "2d/SpriteFrameCache.h"
#include "base/AutoreleasePool.h"
#include "base/Log.h"
#include "studio/CSLoader.h"
#include "ui/UILayout.h"
#include "ui/UIListView.h"
#include "ui/UIScale9Sprite.h"
#include "ui/UIScrollView.h"
#include "ui/UIWidgets.h"

using namespace cocos2d;
using flatbuffers::FlatBufferBuilder;
using flatbuffers::Offset;

namespace {

// Real image files, for widgets that must end up with a nonzero texture size.
const std::string kImage = std::string(CLIENT_FIXTURES_DIR) + "/ui/csb/UIButton/button_n.png";
const std::string kPressed = std::string(CLIENT_FIXTURES_DIR) + "/ui/csb/UIButton/button_p.png";
// Sheet named by resources of type 1, the sprite-frame kind.
const std::string kPlist = std::string(CLIENT_FIXTURES_DIR) + "/spritesheet/ui.plist";

// The common options of one node.
struct Common {
    std::string name;
    float x = 0, y = 0;
    int tag = 0;
    // Each with-flag decides whether the struct after it is written at all, so a test can tell a
    // missing field from a written default.
    bool withAnchor = false;
    csb::AnchorPoint anchor{0, 0};
    bool withColor = false;
    // Channels go alpha first, then red, green and blue.
    csb::Color color{255, 255, 255, 255};
    bool withSize = false;
    csb::FlatSize size{0, 0};
    // These strings are always written into the file, empty or not.
    std::string callbackName, callbackType;
    bool flipX = false;
    int actionTag = 0;
};

// Every string is created before WidgetOptionsBuilder starts, since flatbuffers allows no other
// object to be built while a table is open.
Offset<csb::WidgetOptions> common(FlatBufferBuilder& b, const Common& c) {
    const auto name = b.CreateString(c.name);
    const auto cbName = b.CreateString(c.callbackName);
    const auto cbType = b.CreateString(c.callbackType);
    csb::WidgetOptionsBuilder w(b);
    w.add_name(name);
    // add_position copies the struct into the table, so a local is enough.
    const csb::Position pos(c.x, c.y);
    w.add_position(&pos);
    w.add_tag(c.tag);
    w.add_actionTag(c.actionTag);
    if (c.withAnchor) w.add_anchorPoint(&c.anchor);
    if (c.withColor) w.add_color(&c.color);
    if (c.withSize) w.add_size(&c.size);
    w.add_callBackName(cbName);
    w.add_callBackType(cbType);
    w.add_flipX(c.flipX);
    return w.Finish();
}

// As the image tests use it, type 0 names a file and type 1 a sprite frame in the plist sheet;
// both strings are built before the table opens.
Offset<csb::ResourceData> resource(FlatBufferBuilder& b, const std::string& path, int type = 0,
                                   const std::string& plist = "") {
    const auto p = b.CreateString(path);
    const auto l = b.CreateString(plist);
    return csb::CreateResourceData(b, p, l, type);
}

// One node of a generated file: its class and the options table made for it (null: no table).
struct Shape {
    using Make = std::function<Offset<void>(FlatBufferBuilder&)>;
    // A null Make writes no options table for the node.
    Shape(std::string cls, Make make, std::vector<Shape> kids = {})
        : classname(std::move(cls)), options(std::move(make)), children(std::move(kids)) {}
    std::string classname;
    Make options;
    std::vector<Shape> children;
};

// Builds the children first, in order, then the node's children vector, then its options wrapper,
// so every offset points at something already finished.
Offset<csb::NodeTree> tree(FlatBufferBuilder& b, const Shape& s) {
    std::vector<Offset<csb::NodeTree>> kids;
    for (const Shape& c : s.children) kids.push_back(tree(b, c));
    // A leaf's options are the first thing built for it, so a leaf built first ends the buffer.
    Offset<flatbuffers::Vector<Offset<csb::NodeTree>>> children;
    // A leaf gets no vector; the zero offset leaves the children field out.
    if (!kids.empty()) children = b.CreateVector(kids);
    Offset<csb::Options> options;
    if (s.options) {
        const Offset<void> data = s.options(b);
        // The Options wrapper is built by hand: the union offset goes in its first field slot
        // (vtable offset 4).
        const flatbuffers::uoffset_t start = b.StartTable();
        b.AddOffset(4, data);
        options = Offset<csb::Options>(b.EndTable(start));
    }
    return csb::CreateNodeTree(b, b.CreateString(s.classname), children, options);
}

// Builds one whole file and copies its bytes out of the builder before it is destroyed.
std::vector<unsigned char> fileOf(const Shape& root) {
    FlatBufferBuilder b;
    const auto t = tree(b, root);
    b.Finish(csb::CreateCSParseBinary(b, b.CreateString("2.1.0.0"), 0, 0, t));
    return std::vector<unsigned char>(b.GetBufferPointer(), b.GetBufferPointer() + b.GetSize());
}

// A node whose options are the common options alone (Node, or a widget class given them plainly).
Shape plain(const std::string& cls, const Common& c, std::vector<Shape> children = {}) {
    // c is captured by value, so the lambda still holds it when tree runs it later.
    return Shape{cls, [c](FlatBufferBuilder& b) { return common(b, c).Union(); }, std::move(children)};
}

Common named(const std::string& name) {
    Common c;
    c.name = name;
    return c;
}

// A Node named root that holds the shapes under test; the tests find their widgets by name under
// it.
Shape root(std::vector<Shape> children) { return plain("Node", named("root"), std::move(children)); }

// Data takes its own copy of the bytes; the damage test expects the loader to give null for a file
// it rejects.
Node* loadBytes(const std::vector<unsigned char>& bytes) {
    Data data;
    data.copy(bytes.data(), static_cast<ssize_t>(bytes.size()));
    return CSLoader::createNode(data);
}

// Insets 1,2,3,4 and size 70x30 are written for every image but show only when scale9 is on, as
// the sliced image checks.
Shape imageView(const Common& c, const std::string& path, int type, bool scale9 = false) {
    return Shape{"ImageView", [c, path, type, scale9](FlatBufferBuilder& b) {
                     const auto w = common(b, c);
                     // Only type 1 names the plist sheet.
                     const auto res = resource(b, path, type, type == 1 ? kPlist : "");
                     const csb::CapInsets insets(1, 2, 3, 4);
                     const csb::FlatSize size(70, 30);
                     return csb::CreateImageViewOptions(b, w, res, &insets, &size, scale9).Union();
                 }};
}

// Text options around common ones: text hello, no font file, and a size that follows the letters
// unless customSize is set.
struct TextShape {
    Common c;
    std::string text = "hello";
    std::string fontResource;
    bool customSize = false;
    int areaWidth = 0, areaHeight = 0;
    int hAlign = 0;
    bool outline = false;
};

// Font name Sans, size 18 and an outline of colour (255,1,2,3) and size 3 are fixed; the outline
// is turned on only where outline is set.
Shape text(const TextShape& t) {
    return Shape{"Text", [t](FlatBufferBuilder& b) {
                     const auto w = common(b, t.c);
                     const auto font = resource(b, t.fontResource);
                     const auto fontName = b.CreateString("Sans");
                     const auto txt = b.CreateString(t.text);
                     csb::TextOptionsBuilder o(b);
                     o.add_widgetOptions(w);
                     o.add_fontResource(font);
                     o.add_fontName(fontName);
                     o.add_fontSize(18);
                     o.add_text(txt);
                     o.add_areaWidth(t.areaWidth);
                     o.add_areaHeight(t.areaHeight);
                     o.add_hAlignment(t.hAlign);
                     o.add_isCustomSize(t.customSize);
                     o.add_outlineEnabled(t.outline);
                     const csb::Color outline(255, 1, 2, 3);
                     o.add_outlineColor(&outline);
                     o.add_outlineSize(3);
                     return o.Finish().Union();
                 }};
}

// Normal and pressed images are real files and the disabled one is empty; the title is Go at size
// 22 in colour (10,20,30); the scale9 size 120x44 and insets 5,6,7,8 matter only when scale9 is
// on.
Shape button(const Common& c, bool displayState, bool scale9 = false) {
    return Shape{"Button", [c, displayState, scale9](FlatBufferBuilder& b) {
                     const auto w = common(b, c);
                     const auto normal = resource(b, kImage);
                     const auto pressed = resource(b, kPressed);
                     const auto disabled = resource(b, "");
                     const auto title = b.CreateString("Go");
                     csb::ButtonOptionsBuilder o(b);
                     o.add_widgetOptions(w);
                     o.add_normalData(normal);
                     o.add_pressedData(pressed);
                     o.add_disabledData(disabled);
                     o.add_text(title);
                     o.add_fontSize(22);
                     const csb::Color colour(255, 10, 20, 30);
                     o.add_textColor(&colour);
                     const csb::CapInsets insets(5, 6, 7, 8);
                     o.add_capInsets(&insets);
                     const csb::FlatSize size(120, 44);
                     o.add_scale9Size(&size);
                     o.add_scale9Enabled(scale9);
                     // displaystate false gives a disabled, non-bright button, as the off button
                     // checks.
                     o.add_displaystate(displayState);
                     return o.Finish().Union();
                 }};
}

// Panel options: colour type, clipping and background image path; the colours are fixed in
// panelFields.
struct PanelShape {
    Common c;
    int colorType = 0;
    bool clip = false;
    std::string image;
};

// Panel defaults around given common options: colour type 0, no clipping, no image.
PanelShape panelOf(const Common& c) {
    PanelShape p;
    p.c = c;
    return p;
}

// Writes the fields Panel, ScrollView and ListView share, through whichever generated builder is
// passed; the image offset must already be built, since the builder's table is open.
template <class B>
void panelFields(B& o, const PanelShape& p, Offset<csb::WidgetOptions> w, Offset<csb::ResourceData> image) {
    o.add_widgetOptions(w);
    o.add_backGroundImageData(image);
    o.add_clipEnabled(p.clip);
    // Colours are alpha first, so the layouts expect (10,20,30), (40,50,60) and (70,80,90).
    const csb::Color bg(255, 10, 20, 30), start(255, 40, 50, 60), end(255, 70, 80, 90);
    o.add_bgColor(&bg);
    o.add_bgStartColor(&start);
    o.add_bgEndColor(&end);
    o.add_colorType(p.colorType);
    o.add_bgColorOpacity(77);
    const csb::ColorVector vector(0.5f, 0.25f);
    o.add_colorVector(&vector);
}

Shape panel(const PanelShape& p, std::vector<Shape> children = {}) {
    return Shape{"Panel",
                 [p](FlatBufferBuilder& b) {
                     const auto w = common(b, p.c);
                     const auto image = resource(b, p.image);
                     csb::PanelOptionsBuilder o(b);
                     panelFields(o, p, w, image);
                     return o.Finish().Union();
                 },
                 std::move(children)};
}

// The direction is written as given, out-of-range values included; the inner size 400x900, bounce
// on and scroll bar off are fixed.
Shape scrollView(const Common& c, int direction, std::vector<Shape> children = {}) {
    return Shape{"ScrollView",
                 [c, direction](FlatBufferBuilder& b) {
                     const auto w = common(b, c);
                     const auto image = resource(b, "");
                     csb::ScrollViewOptionsBuilder o(b);
                     // panelOf gives the scroll view colour type 0, no clipping and the empty
                     // image built above.
                     panelFields(o, panelOf(c), w, image);
                     const csb::FlatSize inner(400, 900);
                     o.add_innerSize(&inner);
                     o.add_direction(direction);
                     o.add_bounceEnabled(true);
                     // scrollbarEnabeld is the field's name as the generated builder spells it.
                     o.add_scrollbarEnabeld(false);
                     return o.Finish().Union();
                 },
                 std::move(children)};
}

// ListView types are strings in the file; the list test maps empty and named strings to directions
// and gravities.
struct ListShape {
    Common c;
    std::string direction, horizontal, vertical;
    int margin = 0;
};

Shape listView(const ListShape& l, std::vector<Shape> children = {}) {
    return Shape{"ListView",
                 [l](FlatBufferBuilder& b) {
                     const auto w = common(b, l.c);
                     const auto image = resource(b, "");
                     // The three strings are made before the builder opens its table.
                     const auto direction = b.CreateString(l.direction);
                     const auto horizontal = b.CreateString(l.horizontal);
                     const auto vertical = b.CreateString(l.vertical);
                     csb::ListViewOptionsBuilder o(b);
                     panelFields(o, panelOf(l.c), w, image);
                     o.add_itemMargin(l.margin);
                     o.add_directionType(direction);
                     o.add_horizontalType(horizontal);
                     o.add_verticalType(vertical);
                     return o.Finish().Union();
                 },
                 std::move(children)};
}

// The three zero offsets leave those resource fields of the check box out.
Shape checkBox(const Common& c, bool selected, bool displayState) {
    return Shape{"CheckBox", [c, selected, displayState](FlatBufferBuilder& b) {
                     const auto w = common(b, c);
                     const auto box = resource(b, kImage);
                     const auto cross = resource(b, kPressed);
                     return csb::CreateCheckBoxOptions(b, w, box, 0, cross, 0, 0, selected, displayState).Union();
                 }};
}

// Percent and direction are written as given, so out-of-range values reach the reader.
Shape loadingBar(const Common& c, int percent, int direction) {
    return Shape{"LoadingBar", [c, percent, direction](FlatBufferBuilder& b) {
                     const auto w = common(b, c);
                     const auto texture = resource(b, kImage);
                     return csb::CreateLoadingBarOptions(b, w, texture, percent, direction).Union();
                 }};
}

Shape textBMFont(const Common& c, const std::string& label) {
    return Shape{"LabelBMFont", [c, label](FlatBufferBuilder& b) {
                     const auto w = common(b, c);
                     // missing.fnt names no file, so the label has no font to draw with.
                     const auto fnt = resource(b, "missing.fnt");
                     return csb::CreateTextBMFontOptions(b, w, fnt, b.CreateString(label)).Union();
                 }};
}

// Captures every log line in logs for the test to count, and puts back the previous sink
// afterwards.
class WidgetReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        _oldSink = setLogSink([this](const std::string& line) { logs.push_back(line); });
    }
    void TearDown() override {
        setLogSink(_oldSink);
        // Clearing the current pool releases the nodes loaded during the test.
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
    std::vector<std::string> logs;

private:
    LogSink _oldSink;
};

// Reports both a missing child and one of the wrong class, naming it, and returns null in either
// case.
template <class T>
T* child(Node* parent, const std::string& name) {
    Node* n = parent->getChildByName(name);
    EXPECT_NE(n, nullptr) << name;
    auto* t = dynamic_cast<T*>(n);
    EXPECT_NE(t, nullptr) << name;
    return t;
}

}  // namespace

TEST_F(WidgetReaderTest, CommonOptionsAndTheAnchorRule) {
    // (0.5, 0.5) is skipped for plain nodes but written for widgets; an absent anchor is 0,0 for both.
    Common centred = named("centred");
    centred.withAnchor = true, centred.anchor = csb::AnchorPoint(0.5f, 0.5f);
    Common centredNode = centred;
    centredNode.name = "centredNode";
    Common absent = named("absent");
    Common full = named("full");
    full.x = 12, full.y = 34, full.tag = 56, full.actionTag = 78;
    full.withColor = true, full.color = csb::Color(99, 10, 20, 30);  // a, r, g, b
    full.withSize = true, full.size = csb::FlatSize(40, 50);
    full.callbackName = "onFull", full.callbackType = "Click", full.flipX = true;
    // centredNode is a plain Node given the same written anchor as the centred image.
    Node* r = loadBytes(fileOf(root({plain("Node", centredNode), imageView(centred, "", 0), imageView(absent, "", 0),
                                     imageView(full, kImage, 0)})));
    ASSERT_NE(r, nullptr);
    // The plain node's written (0.5, 0.5) is skipped, leaving 0,0.
    EXPECT_EQ(r->getChildByName("centredNode")->getAnchorPoint(), Vec2(0, 0));
    EXPECT_EQ(child<ui::ImageView>(r, "centred")->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_EQ(child<ui::ImageView>(r, "absent")->getAnchorPoint(), Vec2(0, 0));

    auto* w = child<ui::ImageView>(r, "full");
    EXPECT_EQ(w->getPosition(), Vec2(12, 34));
    EXPECT_EQ(w->getTag(), 56);
    EXPECT_EQ(w->getActionTag(), 78);
    // The colour takes the red, green and blue channels of the file's (99, 10, 20, 30).
    EXPECT_EQ(w->getColor(), Color3B(10, 20, 30));
    EXPECT_EQ(w->getOpacity(), 255);  // the colour's alpha is not the opacity
    EXPECT_EQ(w->getContentSize(), Size(40, 50));
    // A written size turns content adapting off, so the 40x50 size stays.
    EXPECT_FALSE(w->isIgnoreContentAdaptWithSize());
    EXPECT_EQ(w->getCallbackName(), "onFull");
    EXPECT_EQ(w->getCallbackType(), "Click");
    EXPECT_TRUE(w->isFlippedX());
    // Flipping reaches the image's renderer too, not only the widget.
    EXPECT_TRUE(dynamic_cast<ui::Scale9Sprite*>(w->getVirtualRenderer())->isFlippedX());
    // Cascading colour is on for a loaded widget.
    EXPECT_TRUE(w->isCascadeColorEnabled());
}

// Each widget class is loaded twice, once with no options table and once with an empty one, and
// both must get the reader's defaults.
TEST_F(WidgetReaderTest, WidgetsWithoutOptionsUseTheDefaults) {
    std::vector<Shape> kids;
    for (const char* cls :
         {"ImageView", "Text", "TextBMFont", "Button", "CheckBox", "LoadingBar", "Panel", "ScrollView", "ListView"}) {
        // A null Make: no options table at all.
        kids.push_back(Shape{cls, nullptr});
        // An options table with every field left out.
        kids.push_back(Shape{cls, [](FlatBufferBuilder& b) { return Offset<void>(b.EndTable(b.StartTable())); }});
    }
    Node* r = loadBytes(fileOf(root(kids)));
    ASSERT_NE(r, nullptr);
    // 18 children: two for each of the nine classes.
    ASSERT_EQ(r->getChildrenCount(), static_cast<long>(kids.size()));
    for (Node* n : r->getChildren()) {
        auto* w = dynamic_cast<ui::Widget*>(n);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->getPosition(), Vec2(0, 0)) << w->getDescription();
        EXPECT_EQ(w->getAnchorPoint(), Vec2(0, 0)) << w->getDescription();
        EXPECT_EQ(w->getColor(), Color3B(255, 255, 255)) << w->getDescription();
        EXPECT_EQ(w->getScaleX(), 1.0f) << w->getDescription();
        EXPECT_TRUE(w->isVisible()) << w->getDescription();
        EXPECT_TRUE(w->isEnabled()) << w->getDescription();  // displaystate defaults to true
    }
    // Children come in pairs in list order, so 10 and 11 are the LoadingBar pair and 11 the one
    // with the empty table; its percent defaults to 80.
    auto* bar = dynamic_cast<ui::LoadingBar*>(r->getChildren().at(11));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->getPercent(), 80);
    // Likewise 9 is the CheckBox with the empty table, which is selected by default.
    auto* box = dynamic_cast<ui::CheckBox*>(r->getChildren().at(9));
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isSelected());
}

// The Text reader puts the widget colour into the text colour and leaves the node colour white;
// custom size, alignment, area and font file each get a node of their own.
TEST_F(WidgetReaderTest, TextTakesTheWidgetColourAsItsTextColour) {
    TextShape plainText;
    plainText.c = named("plain");
    plainText.c.withColor = true, plainText.c.color = csb::Color(128, 200, 100, 50);
    TextShape custom;
    custom.c = named("custom");
    custom.c.withSize = true, custom.c.size = csb::FlatSize(300, 40);
    custom.customSize = true, custom.hAlign = 2, custom.outline = true;
    TextShape area;
    area.c = named("area");
    area.areaWidth = 120, area.areaHeight = 60;
    TextShape missingFont;
    missingFont.c = named("missingFont");
    missingFont.fontResource = "no-such-font.ttf";
    Node* r = loadBytes(fileOf(root({text(plainText), text(custom), text(area), text(missingFont)})));
    ASSERT_NE(r, nullptr);

    auto* t = child<ui::Text>(r, "plain");
    // File colour (128,200,100,50), alpha first, becomes Color4B(200,100,50,128), alpha last.
    EXPECT_EQ(t->getTextColor(), Color4B(200, 100, 50, 128));
    EXPECT_EQ(t->getColor(), Color3B(255, 255, 255));
    EXPECT_EQ(t->getString(), "hello");
    EXPECT_EQ(t->getFontSize(), 18);
    // Not a custom size: the text follows its letters.
    EXPECT_TRUE(t->isIgnoreContentAdaptWithSize());
    EXPECT_EQ(t->getTextAreaSize(), Size(0, 0));

    auto* c = child<ui::Text>(r, "custom");
    EXPECT_FALSE(c->isIgnoreContentAdaptWithSize());
    EXPECT_EQ(c->getContentSize(), Size(300, 40));
    // hAlignment 2 maps to RIGHT.
    EXPECT_EQ(c->getTextHorizontalAlignment(), TextHAlignment::RIGHT);
    // Outline size 3 reaches the label when outline is on.
    EXPECT_EQ(c->getLabel()->getOutlineSize(), 3);

    // The area 120x60 is set as given even without a custom size.
    EXPECT_EQ(child<ui::Text>(r, "area")->getTextAreaSize(), Size(120, 60));
    // A font file that does not exist leaves the named system font.
    auto* m = child<ui::Text>(r, "missingFont");
    EXPECT_EQ(m->getFontName(), "Sans");
    EXPECT_EQ(m->getType(), ui::Text::Type::SYSTEM);
}

TEST_F(WidgetReaderTest, ButtonDisplayStateTitleAndNineSlice) {
    Common on = named("on"), off = named("off"), sliced = named("sliced");
    on.withSize = off.withSize = true;
    on.size = off.size = csb::FlatSize(90, 33);
    // on and off share size 90x33 and differ only in display state; sliced turns scale9 on.
    Node* r = loadBytes(fileOf(root({button(on, true), button(off, false), button(sliced, true, true)})));
    ASSERT_NE(r, nullptr);
    auto* b = child<ui::Button>(r, "on");
    EXPECT_TRUE(b->isEnabled());
    EXPECT_TRUE(b->isBright());
    EXPECT_EQ(b->getTitleText(), "Go");
    EXPECT_EQ(b->getTitleColor(), Color3B(10, 20, 30));
    EXPECT_EQ(b->getTitleFontSize(), 22);
    // Both real images loaded, so their renderers have a size.
    EXPECT_GT(b->getRendererNormal()->getOriginalSize().width, 0);
    EXPECT_GT(b->getRendererClicked()->getOriginalSize().width, 0);
    // Without scale9 the widget's common size 90x33 is used, not the scale9 size.
    EXPECT_EQ(b->getContentSize(), Size(90, 33));
    EXPECT_FALSE(b->isScale9Enabled());

    auto* d = child<ui::Button>(r, "off");
    EXPECT_FALSE(d->isEnabled());
    EXPECT_FALSE(d->isBright());

    auto* s = child<ui::Button>(r, "sliced");
    EXPECT_TRUE(s->isScale9Enabled());
    // With scale9 on, the size is the 120x44 scale9 size and the insets are 5,6,7,8, though sliced
    // gave no common size.
    EXPECT_EQ(s->getContentSize(), Size(120, 44));
    EXPECT_EQ(s->getCapInsetsNormalRenderer(), Rect(5, 6, 7, 8));
}

// Empties the frame cache first, so the frames found below can only come from the plist that the
// type-1 image pulls in.
TEST_F(WidgetReaderTest, ImagesFromFilesAndSpriteFrames) {
    SpriteFrameCache::getInstance()->removeSpriteFrames();
    // frame comes first in the file; the check on fileAsFrame needs crystal.png in the cache,
    // which the plist loaded for frame provides.
    Node* r = loadBytes(fileOf(
        root({imageView(named("frame"), "coin.png", 1),
              // A path that is no file is tried as a frame name.
              imageView(named("fileAsFrame"), "crystal.png", 0), imageView(named("file"), kImage, 0),
              imageView(named("missing"), "nothing-here.png", 0), imageView(named("sliced"), kImage, 0, true)})));
    ASSERT_NE(r, nullptr);
    // The plist was loaded for the first frame.
    ASSERT_NE(SpriteFrameCache::getInstance()->getSpriteFrameByName("coin.png"), nullptr);
    // Reference size: a new ImageView made straight from a frame name.
    const auto frameSize = [](const char* name) {
        return ui::ImageView::create(name, ui::Widget::TextureResType::PLIST)->getVirtualRendererSize();
    };
    EXPECT_EQ(child<ui::ImageView>(r, "frame")->getVirtualRendererSize(), frameSize("coin.png"));
    EXPECT_GT(frameSize("crystal.png").width, 0);
    EXPECT_EQ(child<ui::ImageView>(r, "fileAsFrame")->getVirtualRendererSize(), frameSize("crystal.png"));
    const Size fileSize = child<ui::ImageView>(r, "file")->getVirtualRendererSize();
    EXPECT_GT(fileSize.width, 0);
    // The file image must differ in size from the coin frame, so the file was not mistaken for a
    // frame.
    EXPECT_NE(fileSize, frameSize("coin.png"));
    // A path that is neither a file nor a frame leaves the renderer with no size.
    EXPECT_EQ(child<ui::ImageView>(r, "missing")->getVirtualRendererSize(), Size(0, 0));
    auto* s = child<ui::ImageView>(r, "sliced");
    EXPECT_TRUE(s->isScale9Enabled());
    EXPECT_EQ(s->getContentSize(), Size(70, 30));
    EXPECT_EQ(s->getCapInsets(), Rect(1, 2, 3, 4));
}

// Each colour type is loaded in its own file; the colours, opacity, vector and size written by
// panelFields must come through whatever the type.
TEST_F(WidgetReaderTest, PanelBackgrounds) {
    struct Case {
        int colorType;
        ui::Layout::BackGroundColorType expected;
    } cases[] = {{0, ui::Layout::BackGroundColorType::NONE},
                 {1, ui::Layout::BackGroundColorType::SOLID},
                 {2, ui::Layout::BackGroundColorType::GRADIENT},
                 {7, ui::Layout::BackGroundColorType::NONE}};  // a value the enum lacks
    for (const Case& c : cases) {
        PanelShape p;
        p.c = named("panel");
        p.c.withSize = true, p.c.size = csb::FlatSize(200, 100);
        p.colorType = c.colorType;
        p.clip = true;
        Node* r = loadBytes(fileOf(root({panel(p)})));
        ASSERT_NE(r, nullptr);
        auto* l = child<ui::Layout>(r, "panel");
        EXPECT_EQ(l->getBackGroundColorType(), c.expected) << c.colorType;
        EXPECT_TRUE(l->isClippingEnabled());
        // The fixed panelFields colours, with alpha dropped.
        EXPECT_EQ(l->getBackGroundColor(), Color3B(10, 20, 30));
        EXPECT_EQ(l->getBackGroundStartColor(), Color3B(40, 50, 60));
        EXPECT_EQ(l->getBackGroundEndColor(), Color3B(70, 80, 90));
        EXPECT_EQ(l->getBackGroundColorOpacity(), 77);
        EXPECT_EQ(l->getBackGroundColorVector(), Vec2(0.5f, 0.25f));
        EXPECT_EQ(l->getContentSize(), Size(200, 100));
        // An empty image path sets no background image.
        EXPECT_EQ(l->getBackGroundImageTextureSize(), Size(0, 0));
    }
    // A real background image gives a texture with width.
    PanelShape withImage;
    withImage.c = named("imaged");
    withImage.image = kImage;
    Node* r = loadBytes(fileOf(root({panel(withImage)})));
    ASSERT_NE(r, nullptr);
    EXPECT_GT(child<ui::Layout>(r, "imaged")->getBackGroundImageTextureSize().width, 0);
}

// Direction numbers 0 to 3 map in order to NONE, VERTICAL, HORIZONTAL and BOTH; -5, outside that
// range, gives VERTICAL.
TEST_F(WidgetReaderTest, ScrollViewDirectionAndInnerSize) {
    struct Case {
        int direction;
        ui::ScrollView::Direction expected;
    } cases[] = {{0, ui::ScrollView::Direction::NONE},
                 {1, ui::ScrollView::Direction::VERTICAL},
                 {2, ui::ScrollView::Direction::HORIZONTAL},
                 {3, ui::ScrollView::Direction::BOTH},
                 {-5, ui::ScrollView::Direction::VERTICAL}};
    for (const Case& c : cases) {
        Common s = named("scroll");
        s.withSize = true, s.size = csb::FlatSize(300, 200);
        Node* r = loadBytes(fileOf(root({scrollView(s, c.direction, {plain("Node", named("inside"))})})));
        ASSERT_NE(r, nullptr);
        auto* v = child<ui::ScrollView>(r, "scroll");
        EXPECT_EQ(v->getDirection(), c.expected) << c.direction;
        // The inner size 400x900 and the content size 300x200 are kept apart.
        EXPECT_EQ(v->getInnerContainerSize(), Size(400, 900));
        EXPECT_EQ(v->getContentSize(), Size(300, 200));
        EXPECT_TRUE(v->isBounceEnabled());
        EXPECT_FALSE(v->isScrollBarEnabled());
        // Children go into the inner container.
        ASSERT_NE(v->getInnerContainer()->getChildByName("inside"), nullptr);
    }
}

// Direction and gravity come from strings: an empty direction gives HORIZONTAL, whose gravity
// reads the vertical string (empty is TOP), while Vertical reads the horizontal string (empty is
// LEFT); the other string is ignored, as the Align_Right and Align_Bottom cases show.
TEST_F(WidgetReaderTest, ListViewDirectionGravityMarginAndItems) {
    struct Case {
        const char* direction;
        const char* horizontal;
        const char* vertical;
        ui::ScrollView::Direction expectedDirection;
        ui::ListView::Gravity expectedGravity;
    } cases[] = {
        {"", "", "", ui::ScrollView::Direction::HORIZONTAL, ui::ListView::Gravity::TOP},
        {"", "Align_Right", "Align_Bottom", ui::ScrollView::Direction::HORIZONTAL, ui::ListView::Gravity::BOTTOM},
        {"", "", "Align_VerticalCenter", ui::ScrollView::Direction::HORIZONTAL, ui::ListView::Gravity::CENTER_VERTICAL},
        {"Vertical", "", "Align_Bottom", ui::ScrollView::Direction::VERTICAL, ui::ListView::Gravity::LEFT},
        {"Vertical", "Align_Right", "", ui::ScrollView::Direction::VERTICAL, ui::ListView::Gravity::RIGHT},
        {"Vertical", "Align_HorizontalCenter", "", ui::ScrollView::Direction::VERTICAL,
         ui::ListView::Gravity::CENTER_HORIZONTAL},
    };
    for (const Case& c : cases) {
        ListShape l;
        l.c = named("list");
        l.direction = c.direction, l.horizontal = c.horizontal, l.vertical = c.vertical;
        l.margin = 9;
        // logs is cleared per case so each case is checked on its own lines.
        logs.clear();
        // A panel, a plain Node and an image: two widgets around something that is not one.
        const std::vector<Shape> items = {panel(panelOf(named("item1"))), plain("Node", named("notAWidget")),
                                          imageView(named("item2"), "", 0)};
        Node* r = loadBytes(fileOf(root({listView(l, items)})));
        ASSERT_NE(r, nullptr);
        auto* v = child<ui::ListView>(r, "list");
        EXPECT_EQ(v->getDirection(), c.expectedDirection) << c.direction << "/" << c.horizontal << "/" << c.vertical;
        EXPECT_EQ(v->getGravity(), c.expectedGravity) << c.direction << "/" << c.horizontal << "/" << c.vertical;
        EXPECT_EQ(v->getItemsMargin(), 9);
        // Widgets become items in file order; the plain node is dropped without a word.
        ASSERT_EQ(v->getItems().size(), 2);
        EXPECT_EQ(v->getItems().at(0)->getName(), "item1");
        EXPECT_EQ(v->getItems().at(1)->getName(), "item2");
        // The inner container holds only the two items.
        EXPECT_EQ(v->getInnerContainer()->getChildrenCount(), 2);
        EXPECT_TRUE(logs.empty());
    }
}

// Check box selection and display state, loading bar percent and direction, and bitmap text with a
// font file that does not exist.
TEST_F(WidgetReaderTest, CheckBoxLoadingBarAndBitmapText) {
    Node* r = loadBytes(fileOf(root({checkBox(named("ticked"), true, true), checkBox(named("greyed"), false, false),
                                     loadingBar(named("bar"), 35, 1), loadingBar(named("oddBar"), 250, 9),
                                     textBMFont(named("bm"), "score")})));
    ASSERT_NE(r, nullptr);
    auto* ticked = child<ui::CheckBox>(r, "ticked");
    EXPECT_TRUE(ticked->isSelected());
    EXPECT_TRUE(ticked->isEnabled());
    EXPECT_GT(ticked->getVirtualRendererSize().width, 0);
    auto* greyed = child<ui::CheckBox>(r, "greyed");
    EXPECT_FALSE(greyed->isSelected());
    EXPECT_FALSE(greyed->isEnabled());
    EXPECT_FALSE(greyed->isBright());
    auto* bar = child<ui::LoadingBar>(r, "bar");
    EXPECT_EQ(bar->getPercent(), 35);
    // Direction 1 gives RIGHT.
    EXPECT_EQ(bar->getDirection(), ui::LoadingBar::Direction::RIGHT);
    EXPECT_GT(bar->getVirtualRendererSize().width, 0);
    auto* odd = child<ui::LoadingBar>(r, "oddBar");
    // 250 is held to 100, and direction 9, outside the enum, gives LEFT.
    EXPECT_EQ(odd->getPercent(), 100);
    EXPECT_EQ(odd->getDirection(), ui::LoadingBar::Direction::LEFT);
    // The editor's LabelBMFont is a TextBMFont; its missing font file leaves the text unset in letters.
    auto* bm = child<ui::TextBMFont>(r, "bm");
    EXPECT_EQ(bm->getString(), "score");
    EXPECT_TRUE(bm->isIgnoreContentAdaptWithSize());
}

TEST_F(WidgetReaderTest, DamagedWidgetTablesGiveNoNodeAndOneLine) {
    // Three-letter names: 4 + 3 + 1 bytes leave no padding after the first string built, so the
    // buffer ends with its terminating zero.
    TextShape t;
    t.c = named("txt");
    t.fontResource = "font.ttf";
    ListShape l;
    l.c = named("lst");
    l.direction = "Vertical";
    // One shape per widget class, each with its class table filled, so the only damage in each
    // file is the cut or changed byte.
    const std::vector<Shape> shapes = {imageView(named("img"), kImage, 0),
                                       text(t),
                                       textBMFont(named("bmf"), "x"),
                                       button(named("btn"), true),
                                       checkBox(named("box"), true, true),
                                       loadingBar(named("bar"), 10, 0),
                                       panel(panelOf(named("pnl"))),
                                       scrollView(named("scr"), 1),
                                       listView(l)};
    // Every shape goes through both damages: cuts at four places, and each byte set to 0x00 and
    // then to 0xff.
    for (const Shape& shape : shapes) {
        // The widget's options are built first, so they end the buffer: cutting the end cuts into
        // its common options, nested in its class's table, under a plain root that is fine.
        const std::vector<unsigned char> bytes = fileOf(root({shape}));
        // Cuts one byte short, four short, nine short and at half; each must give no node and
        // exactly one log line.
        for (size_t keep : {bytes.size() - 1, bytes.size() - 4, bytes.size() - 9, bytes.size() / 2}) {
            logs.clear();
            // The cast gives the iterator offset a signed type.
            const std::vector<unsigned char> cut(bytes.begin(), bytes.begin() + static_cast<long>(keep));
            EXPECT_EQ(loadBytes(cut), nullptr) << shape.classname << " cut to " << keep;
            EXPECT_EQ(logs.size(), 1u) << shape.classname << " cut to " << keep;
        }
        // Every byte changed in turn: whatever the loader accepts, it reads nothing outside the buffer.
        for (size_t i = 0; i < bytes.size(); ++i) {
            for (unsigned char value : {0x00, 0xff}) {
                std::vector<unsigned char> garbled = bytes;
                garbled[i] = value;
                // A pool of its own per try releases whatever a garbled file built before the next
                // try starts.
                AutoreleasePool pool;
                logs.clear();
                // Only a rejected file is held to the one-line limit; what an accepted file builds
                // is not checked.
                if (loadBytes(garbled) == nullptr) {
                    EXPECT_LE(logs.size(), 1u) << shape.classname << " byte " << i;
                }
            }
        }
    }
}
