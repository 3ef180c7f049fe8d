// The .fnt reader against well-formed, lying and truncated files, and bitmap-font labels drawn
// from a page image written by the test.
#include <fstream>
#include <vector>

#include "2d/FontFNT.h"
#include "LabelTestKit.h"
#include "TempFolder.h"
#include "platform/Image.h"

using namespace cocos2d;
using labeltest::LabelTest;

namespace {

// A font with planted traps. The chars count of 999 is wrong. B sits on page 1, which the header
// does not list. C's rectangle, x 60 width 10, runs past the 64-wide page. The é line ends in
// CRLF. A kerns -2 against itself.
const char kFont[] =
    "info face=\"Test Face\" size=16 bold=0 italic=0 charset=\"\" unicode=1 padding=0,0,0,0 spacing=1,1\n"
    "common lineHeight=18 base=14 scaleW=64 scaleH=64 pages=1 packed=0\n"
    "page id=0 file=\"page 0.png\"\n"
    "chars count=999\n"
    "char id=65   x=0 y=0 width=10 height=12 xoffset=1 yoffset=2 xadvance=11 page=0 chnl=15\n"
    "char id=66   x=12 y=0 width=8 height=12 xoffset=0 yoffset=2 xadvance=9 page=1 chnl=15\n"
    "char id=32   x=0 y=0 width=0 height=0 xoffset=0 yoffset=0 xadvance=5 page=0 chnl=15\n"
    "char id=67   x=60 y=0 width=10 height=12 xoffset=0 yoffset=2 xadvance=7 page=0 chnl=15\n"
    "char id=233  x=20 y=20 width=6 height=6 xoffset=0 yoffset=0 xadvance=7 page=0\r\n"
    "kernings count=1\n"
    "kerning first=65 second=65 amount=-2\n";

// Passes the data pointer and size, so bytes after an embedded zero reach the parser too.
bool parse(const std::string& text, BMFontConfig& config, std::string* why = nullptr) {
    return parseBMFont(text.data(), text.size(), config, why);
}

}  // namespace

// The four kept glyphs are A, space, C and é. C stays in the table although its rectangle leaves
// the page.
TEST(FntParseTest, ReadsTheTextFormat) {
    BMFontConfig config;
    ASSERT_TRUE(parse(kFont, config));
    EXPECT_EQ(config.fontSize, 16);
    EXPECT_EQ(config.lineHeight, 18);
    EXPECT_EQ(config.base, 14);
    ASSERT_EQ(config.pages.size(), 1u);
    EXPECT_EQ(config.pages[0], "page 0.png");  // quoted values keep their spaces
    const BMFontGlyph& a = config.glyphs.at('A');
    EXPECT_EQ(a.width, 10);
    EXPECT_EQ(a.height, 12);
    EXPECT_EQ(a.xOffset, 1);
    EXPECT_EQ(a.yOffset, 2);
    EXPECT_EQ(a.xAdvance, 11);
    EXPECT_EQ(config.glyphs.count('B'), 0u);             // on a page the file never names
    EXPECT_EQ(config.glyphs.at(U'\u00E9').xAdvance, 7);  // a CRLF line end
    EXPECT_EQ(config.kerning('A', 'A'), -2);
    EXPECT_EQ(config.kerning('A', 'C'), 0);
    EXPECT_EQ(config.glyphs.size(), 4u);  // the count line is not believed
}

// One bad-input row. `usable` is the expected parse result, and `glyphs` is checked only when
// parsing succeeds.
struct BadFnt {
    const char* name;
    std::string text;
    bool usable;
    size_t glyphs;
};

class FntBadInputTest : public ::testing::TestWithParam<BadFnt> {};

TEST_P(FntBadInputTest, SkipsWhatMakesNoSense) {
    const BadFnt& c = GetParam();
    BMFontConfig config;
    std::string why;
    // `why` is streamed only on failure, to show the parser's own reason.
    EXPECT_EQ(parse(c.text, config, &why), c.usable) << why;
    if (c.usable) {
        EXPECT_EQ(config.glyphs.size(), c.glyphs);
    }
}

// Header with a common line and one page, so that the rows built on it exercise only their char
// lines.
const std::string kHead = "common lineHeight=10 base=8\npage id=0 file=\"p.png\"\n";

// The rows with no usable header, zero or overflowing line height, or noise fail outright.
// Truncated, out-of-range or malformed char lines keep parsing but drop that glyph. A line cut
// after complete width and height still yields it, as TruncatedMidLine expects. BinaryNoise is
// built with an explicit length so that its leading zero byte does not end the string. The last
// lambda names each instance after its row.
INSTANTIATE_TEST_SUITE_P(
    Cases, FntBadInputTest,
    ::testing::Values(
        BadFnt{"Empty", "", false, 0},
        BadFnt{"NoCommon", "page id=0 file=\"p.png\"\nchar id=65 x=0 y=0 width=1 height=1\n", false, 0},
        BadFnt{"NoPage", "common lineHeight=10\nchar id=65 x=0 y=0 width=1 height=1\n", false, 0},
        BadFnt{"ZeroLineHeight", "common lineHeight=0\npage id=0 file=\"p.png\"\n", false, 0},
        BadFnt{"HugeLineHeight", "common lineHeight=99999999999999999999\npage id=0 file=\"p.png\"\n", false, 0},
        BadFnt{"TruncatedMidLine", kHead + "char id=65 x=0 y=0 width=4 height=4 xadv", true, 1},
        BadFnt{"TruncatedMidNumber", kHead + "char id=65 x=0 y=0 width=4 hei", true, 0},
        BadFnt{"UnterminatedQuote", "common lineHeight=10\npage id=0 file=\"p.png", true, 0},
        BadFnt{"NegativeSize", kHead + "char id=65 x=0 y=0 width=-4 height=4\n", true, 0},
        BadFnt{"HugeSize", kHead + "char id=65 x=0 y=0 width=4000000 height=4\n", true, 0},
        BadFnt{"NotANumber", kHead + "char id=A x=0 y=0 width=4 height=4\n", true, 0},
        BadFnt{"SurrogateId", kHead + "char id=55296 x=0 y=0 width=4 height=4\n", true, 0},
        BadFnt{"IdPastUnicode", kHead + "char id=1114112 x=0 y=0 width=4 height=4\n", true, 0},
        BadFnt{"PageIdFarOut", kHead + "page id=100000 file=\"q.png\"\nchar id=65 x=0 y=0 width=4 height=4 page=1\n",
               true, 0},
        BadFnt{"BinaryNoise", std::string("\x00\xff\x10 common=\n\x01", 11), false, 0}),
    [](const ::testing::TestParamInfo<BadFnt>& param) { return std::string(param.param.name); });

// Writes the font and its page into a temporary folder before each test. `folder` is declared
// before `dir`, so the folder exists when `dir` is initialised from its path.
class BMFontLabelTest : public LabelTest {
protected:
    void SetUp() override {
        LabelTest::SetUp();
        ASSERT_FALSE(dir.empty());
        // A 64x64 opaque white RGBA page, matching scaleW and scaleH, saved under the quoted name
        // with its space.
        std::vector<unsigned char> white(64 * 64 * 4, 255);
        Image page;
        ASSERT_TRUE(page.initWithRawData(white.data(), static_cast<ssize_t>(white.size()), 64, 64, 8));
        ASSERT_TRUE(page.saveToFile(dir + "/page 0.png", false));
        std::ofstream(dir + "/test.fnt", std::ios::binary) << kFont;
    }
    testkit::TempFolder folder{"bmfont_label_"};
    const std::string dir = folder.path();
};

TEST_F(BMFontLabelTest, LaysOutWithTheFileMetrics) {
    // The literal is split so that the hex escape ends at A9 and the following B is not read as
    // another hex digit. The eight letter infos are A, A, space, C, é, B, newline and A.
    Label* label = Label::createWithBMFont(dir + "/test.fnt",
                                           "AA C\xC3\xA9"
                                           "B\nA");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getLabelType(), Label::LabelType::BMFONT);
    EXPECT_FLOAT_EQ(label->getLineHeight(), 18);
    const auto& infos = label->getLetterInfos();
    ASSERT_EQ(infos.size(), 8u);
    // The second A is kerned 2 pixels closer: pen 11 - 2, plus its x offset of 1.
    EXPECT_FLOAT_EQ(infos[1].rect.getMinX() - infos[0].rect.getMinX(), 9);
    EXPECT_FLOAT_EQ(infos[0].rect.size.width, 10);
    EXPECT_FLOAT_EQ(infos[0].rect.getMaxY(), 36 - 2);  // two lines; the y offset from the line top
    EXPECT_EQ(infos[2].quad, -1);                      // space
    EXPECT_EQ(infos[3].quad, -1);                      // rectangle outside its page: advance only
    EXPECT_GE(infos[4].quad, 0);
    EXPECT_EQ(infos[5].quad, -1);  // B was dropped with its page
    EXPECT_EQ(infos[7].line, 1);
    EXPECT_NE(label->getLetter(0), nullptr);
    // All drawn glyphs come from the single page, so one draw command is expected.
    EXPECT_EQ(drawCommands(label).size(), 1u);

    // An image offset moves the glyph rectangles within the page, in an atlas of its own.
    Label* shifted = Label::createWithBMFont(dir + "/test.fnt", "A", TextHAlignment::LEFT, 0, Vec2(3, 4));
    ASSERT_NE(shifted, nullptr);
    EXPECT_NE(shifted->getFontAtlas(), label->getFontAtlas());
    EXPECT_EQ(shifted->getLetterInfos()[0].textureRect.origin, Vec2(3, 4));
}

// A missing file, a missing page image and unparsable content each make createWithBMFont return
// nullptr.
TEST_F(BMFontLabelTest, MissingPagesAndFilesGiveNoLabel) {
    EXPECT_EQ(Label::createWithBMFont(dir + "/none.fnt", "A"), nullptr);
    std::ofstream(dir + "/nopage.fnt") << "common lineHeight=10\npage id=0 file=\"missing.png\"\n";
    EXPECT_EQ(Label::createWithBMFont(dir + "/nopage.fnt", "A"), nullptr);
    // Split after the escape so that the letter E is not taken as a further hex digit of it.
    std::ofstream(dir + "/garbage.fnt") << "\x7f"
                                           "ELF garbage";
    EXPECT_EQ(Label::createWithBMFont(dir + "/garbage.fnt", "A"), nullptr);
}
