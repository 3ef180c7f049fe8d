// Label layout: wrapping per word and per letter, alignment, UTF-8, letters without quads, and
// what a draw queues; all headless.
#include <cmath>
#include <fstream>

#include "2d/FontAtlas.h"
#include "LabelTestKit.h"

using namespace cocos2d;
using labeltest::LabelTest;

namespace {

std::vector<int> linesOf(Label* label) {
    std::vector<int> lines;
    for (const auto& info : label->getLetterInfos()) lines.push_back(info.line);
    return lines;
}

float widthOf(const std::string& text) {
    Label* label = Label::createWithTTF(text, labeltest::defaultFont(), 20);
    return label->getContentSize().width;
}

}  // namespace

struct WrapCase {
    const char* name;
    const char* text;
    bool breakWithoutSpace;
    std::vector<int> lines;  // the line of every code point
};

class LabelWrapTest : public LabelTest, public ::testing::WithParamInterface<WrapCase> {};

// The wrapping width fits "hello" and a little more, never "hello w".
TEST_P(LabelWrapTest, BreaksWhereExpected) {
    const WrapCase& c = GetParam();
    Label* label = ttf(c.text);
    label->setMaxLineWidth(widthOf("hello") + 3);
    label->setLineBreakWithoutSpace(c.breakWithoutSpace);
    EXPECT_EQ(linesOf(label), c.lines);
    EXPECT_EQ(label->getStringNumLines(), c.lines.empty() ? 0 : c.lines.back() + 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, LabelWrapTest,
                         ::testing::Values(
                             // The second word moves down whole; the space stays at the end of the first line.
                             WrapCase{"WordMovesDown", "hello hello", false, {0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1}},
                             // Letter mode fills the line: "hello" then the space, then a break before the next letter.
                             WrapCase{"LetterMode", "hello hello", true, {0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1}},
                             WrapCase{"LetterModeMidWord", "hellohello", true, {0, 0, 0, 0, 0, 1, 1, 1, 1, 1}},
                             // A word longer than the line breaks between letters.
                             WrapCase{"LongWordSplits", "hellohello", false, {0, 0, 0, 0, 0, 1, 1, 1, 1, 1}},
                             WrapCase{"ShortWordsShareALine", "l l hello", false, {0, 0, 0, 0, 1, 1, 1, 1, 1}},
                             WrapCase{"NewlineBreaks", "ab\ncd", false, {0, 0, 0, 1, 1}},
                             WrapCase{"Empty", "", false, {}}),
                         [](const ::testing::TestParamInfo<WrapCase>& param) { return std::string(param.param.name); });

// A no-break space joins its words: the second word may not move down on its own.
TEST_F(LabelTest, NoBreakSpaceDoesNotBreak) {
    Label* spaced = ttf("hel hello");
    Label* joined = ttf("hel\xC2\xA0hello");
    for (Label* label : {spaced, joined}) label->setMaxLineWidth(widthOf("hello") + 3);
    EXPECT_EQ(spaced->getLetterInfos()[4].line, 1);
    EXPECT_EQ(joined->getLetterInfos()[4].line, 0);
}

TEST_F(LabelTest, TrailingSpacesDoNotWidenALine) {
    EXPECT_FLOAT_EQ(widthOf("hello   "), widthOf("hello"));
    EXPECT_GT(widthOf("   hello"), widthOf("hello"));
}

TEST_F(LabelTest, SizeIsLongestLineByLinesOfLineHeight) {
    Label* label = ttf("a\nbbbb\ncc");
    const float lineHeight = label->getLineHeight();
    EXPECT_GT(lineHeight, 18.0f);
    EXPECT_FLOAT_EQ(label->getContentSize().height, std::ceil(3 * lineHeight));
    EXPECT_FLOAT_EQ(label->getContentSize().width, widthOf("bbbb"));
    label->setLineSpacing(5);
    EXPECT_FLOAT_EQ(label->getContentSize().height, std::ceil(3 * lineHeight + 10));
    label->setLineHeight(40);
    EXPECT_FLOAT_EQ(label->getContentSize().height, 3 * 40 + 10);
    label->setDimensions(300, 200);
    EXPECT_EQ(label->getContentSize(), Size(300, 200));
}

struct AlignCase {
    TextHAlignment h;
    TextVAlignment v;
};

class LabelAlignTest : public LabelTest, public ::testing::WithParamInterface<AlignCase> {};

// A short line over a long one inside a 200 x 120 box: the short line's place follows the alignment.
TEST_P(LabelAlignTest, PlacesLinesInTheBox) {
    const AlignCase& c = GetParam();
    Label* label = ttf("i\nmmmm");
    label->setDimensions(200, 120);
    label->setAlignment(c.h, c.v);
    const auto& infos = label->getLetterInfos();
    const Rect shortLine = infos[0].rect;
    const float lineW = widthOf("i"), lineHeight = label->getLineHeight();
    const float expectedLeft = c.h == TextHAlignment::LEFT     ? 0
                               : c.h == TextHAlignment::CENTER ? (200 - lineW) / 2
                                                               : 200 - lineW;
    // The glyph sits inside its advance: within a few pixels of the line's start.
    EXPECT_NEAR(shortLine.getMinX(), expectedLeft, 4) << "h " << static_cast<int>(c.h);
    const float textH = 2 * lineHeight;
    const float top = c.v == TextVAlignment::TOP ? 120 : c.v == TextVAlignment::CENTER ? (120 + textH) / 2 : textH;
    EXPECT_LE(shortLine.getMaxY(), top + 1);
    EXPECT_GT(shortLine.getMaxY(), top - lineHeight / 2) << "v " << static_cast<int>(c.v);
}

INSTANTIATE_TEST_SUITE_P(Cases, LabelAlignTest,
                         ::testing::Values(AlignCase{TextHAlignment::LEFT, TextVAlignment::TOP},
                                           AlignCase{TextHAlignment::CENTER, TextVAlignment::CENTER},
                                           AlignCase{TextHAlignment::RIGHT, TextVAlignment::BOTTOM},
                                           AlignCase{TextHAlignment::CENTER, TextVAlignment::TOP},
                                           AlignCase{TextHAlignment::RIGHT, TextVAlignment::CENTER}));

TEST_F(LabelTest, CountsCodePointsOfMultiByteText) {
    // h, e-acute (2 bytes), the euro sign (3 bytes), a G clef (4 bytes), a private-use letter.
    Label* label = ttf("h\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E\xEE\x80\x80z");
    EXPECT_EQ(label->getStringLength(), 6);
    const auto& infos = label->getLetterInfos();
    ASSERT_EQ(infos.size(), 6u);
    EXPECT_EQ(infos[1].code, U'\u00E9');
    EXPECT_EQ(infos[2].code, U'\u20AC');
    EXPECT_EQ(infos[3].code, U'\U0001D11E');
    EXPECT_GE(infos[1].quad, 0);
    EXPECT_GE(infos[2].quad, 0);
    // The private-use letter is missing from the face: no quad, no room, no crash.
    EXPECT_EQ(infos[4].quad, -1);
    EXPECT_EQ(label->getLetter(4), nullptr);
    EXPECT_GE(infos[5].quad, 0);
    EXPECT_FLOAT_EQ(widthOf("a\xEE\x80\x80z"), widthOf("az"));
}

TEST_F(LabelTest, RefusesBrokenUTF8AndCutsOverlongText) {
    for (const char* bad : {"\xFF", "ab\xC3", "\xC0\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80"}) {
        Label* label = ttf(bad);
        EXPECT_EQ(label->getStringLength(), 0) << bad;
        EXPECT_TRUE(drawCommands(label).empty());
    }
    Label* label = ttf(std::string(Label::kMaxStringLength + 100, 'a'));
    EXPECT_EQ(static_cast<size_t>(label->getStringLength()), Label::kMaxStringLength);
}

TEST_F(LabelTest, LettersExistOnlyForCodePointsWithQuads) {
    Label* label = ttf("ab c\nd");
    for (int i : {2, 4, 6, -1, 100}) EXPECT_EQ(label->getLetter(i), nullptr) << i;
    Sprite* a = label->getLetter(0);
    ASSERT_NE(a, nullptr);
    auto* letter = dynamic_cast<LabelLetter*>(a);
    ASSERT_NE(letter, nullptr);
    EXPECT_EQ(label->getLetter(0), a);  // made once
    EXPECT_EQ(a->getParent(), label);
    ASSERT_NE(label->getLetter(5), nullptr);
    // Centred on its glyph's quad.
    const Rect quad = label->getLetterInfos()[0].rect;
    EXPECT_FLOAT_EQ(a->getPositionX(), quad.getMidX());
    EXPECT_FLOAT_EQ(a->getPositionY(), quad.getMidY());

    Label* system = Label::createWithSystemFont("abc", "DejaVu Sans", 20);
    EXPECT_GT(system->getContentSize().width, 0);
    EXPECT_EQ(system->getLetter(0), nullptr);
}

TEST_F(LabelTest, LettersDriveTheirQuadsAndHiddenOnesDrawNothing) {
    Label* label = ttf("ab");
    auto commands = drawCommands(label);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0]->getIndexCount(), 12u);
    const float x0 = commands[0]->getTriangles().positions[0];

    Sprite* a = label->getLetter(0);
    a->setPositionX(a->getPositionX() + 10);
    commands = drawCommands(label);
    EXPECT_FLOAT_EQ(commands[0]->getTriangles().positions[0], x0 + 10);

    a->setVisible(false);
    EXPECT_FALSE(a->isVisible());
    commands = drawCommands(label);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0]->getIndexCount(), 6u);
    label->getLetter(1)->setVisible(false);
    EXPECT_TRUE(drawCommands(label).empty());

    // A new text keeps letters still in range, resets their place and drops the rest.
    label->getLetter(1)->setVisible(true);
    label->setString("x");
    EXPECT_EQ(label->getLetter(1), nullptr);
    EXPECT_EQ(label->getChildrenCount(), 1);
    EXPECT_FLOAT_EQ(a->getPositionX(), label->getLetterInfos()[0].rect.getMidX());
}

TEST_F(LabelTest, LetterColourAndOpacityTintOnlyTheirOwnQuad) {
    Label* label = ttf("ab");
    EXPECT_EQ(drawCommands(label)[0]->getTriangles().tints, nullptr);  // no letters: one colour for all

    Sprite* b = label->getLetter(1);
    b->setColor(Color3B(255, 0, 0));
    b->setOpacity(128);
    auto commands = drawCommands(label);
    ASSERT_EQ(commands.size(), 1u);
    const unsigned char* tints = commands[0]->getTriangles().tints;
    ASSERT_NE(tints, nullptr);
    for (int corner = 0; corner < 4; ++corner) {
        const unsigned char* a = tints + corner * 4;         // quad 0, untouched: white and opaque
        const unsigned char* red = tints + 16 + corner * 4;  // quad 1, the tinted letter
        EXPECT_EQ((std::vector<int>{a[0], a[1], a[2], a[3]}), (std::vector<int>{255, 255, 255, 255}));
        EXPECT_EQ((std::vector<int>{red[0], red[1], red[2], red[3]}), (std::vector<int>{255, 0, 0, 128}));
    }
}

TEST_F(LabelTest, DrawsOneCommandPerPageAndEffect) {
    Label* label = ttf("Hi");
    EXPECT_EQ(drawCommands(label).size(), 1u);
    label->enableShadow(Color4B(0, 0, 0, 128), Size(3, -3));
    EXPECT_EQ(drawCommands(label).size(), 2u);
    label->enableOutline(Color4B::RED, 2);
    auto commands = drawCommands(label);
    ASSERT_EQ(commands.size(), 3u);
    EXPECT_EQ(commands[1]->getColor(), Color4B::RED);
    EXPECT_FLOAT_EQ(commands[0]->getModelView().m[12], 3);
    label->setTextColor(Color4B(10, 20, 30, 255));
    EXPECT_EQ(drawCommands(label)[2]->getColor(), Color4B(10, 20, 30, 255));
    label->disableEffect();
    EXPECT_EQ(drawCommands(label).size(), 1u);

    // Enough different letters to fill more than one page at a large size.
    std::string many;
    for (char32_t c = 0x21; c < 0x17F; ++c) {
        if (c < 0x80)
            many.push_back(static_cast<char>(c));
        else
            many += std::string{static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
    }
    Label* big = ttf(many, 60);
    const size_t pageCommands = drawCommands(big).size();
    EXPECT_GT(pageCommands, 1u);
    EXPECT_EQ(pageCommands, big->getFontAtlas()->getPageCount());
}

TEST_F(LabelTest, AtlasIsSharedPerFontSizeAndOutline) {
    Label* a = ttf("abc", 21);
    Label* b = ttf("xyz", 21);
    Label* c = ttf("abc", 22);
    b->getLetterInfos();  // lays out, rasterising b's letters
    EXPECT_EQ(a->getFontAtlas(), b->getFontAtlas());
    EXPECT_NE(a->getFontAtlas(), c->getFontAtlas());
    FontLetterDefinition def;
    EXPECT_TRUE(a->getFontAtlas()->getLetterDefinition('x', def));  // b's letters landed in the shared atlas
}

TEST_F(LabelTest, UnreadableFontsGiveNoLabel) {
    const std::string dir = ::testing::TempDir();
    const std::string truncated = dir + "/truncated.ttf", fake = dir + "/fake.ttf";
    {
        std::ifstream in(labeltest::defaultFont(), std::ios::binary);
        std::string head(300, '\0');
        in.read(&head[0], static_cast<std::streamsize>(head.size()));
        std::ofstream(truncated, std::ios::binary) << head;
        std::ofstream(fake, std::ios::binary) << "not a font at all";
    }
    EXPECT_EQ(Label::createWithTTF("a", "no/such/font.ttf", 20), nullptr);
    EXPECT_EQ(Label::createWithTTF("a", truncated, 20), nullptr);
    EXPECT_EQ(Label::createWithTTF("a", fake, 20), nullptr);
    EXPECT_EQ(Label::createWithTTF("a", labeltest::defaultFont(), 0), nullptr);
    // A label keeps its font when a new one cannot be read.
    Label* label = ttf("a");
    EXPECT_FALSE(label->setTTFConfig(TTFConfig(fake, 20)));
    EXPECT_EQ(drawCommands(label).size(), 1u);
}
