// Rich text layout: fixed width with per-word and per-character wrapping, newlines, alignment,
// auto size, images and custom nodes, and the XML markup with its bad inputs.
#include <gtest/gtest.h>
#include <malloc.h>

#include <string>

#include "2d/Label.h"
#include "UiTestKit.h"
#include "ui/UIRichText.h"

#if defined(__SANITIZE_ADDRESS__)
// GCC reports AddressSanitizer through __SANITIZE_ADDRESS__. Clang reports it only through
// __has_feature, which the next branch checks where the compiler defines it.
#define RICH_TEXT_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RICH_TEXT_TEST_ASAN 1
#endif
#endif
#ifdef RICH_TEXT_TEST_ASAN
// Declared here rather than taken from a sanitizer header. Under the sanitizer, liveHeapBytes
// reads this count instead of malloc statistics.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace uitest {
namespace {

using ui::RichElementText;
using ui::RichText;

// Every expected width below comes from labelWidth with this same font. The assertions therefore
// follow the installed font's metrics rather than fixed numbers, but the font file has to exist.
const char kFont[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class RichTextTest : public UiTest {
protected:
    // Turning off content adaptation makes the width a fixed wrap limit. The height starts at 0,
    // and the rows test shows formatText setting it from the rows.
    RichText* fixed(float width) {
        RichText* r = RichText::create();
        r->ignoreContentAdaptWithSize(false);
        r->setContentSize(Size(width, 0));
        return r;
    }
    // Tag 0, white, opacity 255. Only the string and the size vary between tests.
    static RichElementText* text(const std::string& s, float size = 20) {
        return RichElementText::create(0, Color3B::WHITE, 255, s, kFont, size);
    }
    // Brackets each item so row breaks show in one string, e.g. "[hello ][world again]". Any item
    // that is not a Label, such as a custom node, shows as "[node]".
    static std::string joined(RichText* r) {
        std::string out;
        for (Node* n : r->getItemList()) {
            if (auto* l = dynamic_cast<Label*>(n))
                out += "[" + l->getString() + "]";
            else
                out += "[node]";
        }
        return out;
    }
    // Measures a throwaway label built with the same font and size as text(), so it predicts the
    // width of one unwrapped row.
    static float labelWidth(const std::string& s, float size = 20) {
        return Label::createWithTTF(s, kFont, size)->getContentSize().width;
    }
};

TEST_F(RichTextTest, FixedWidthWrapsPerWordAndPerCharacter) {
    const float w = labelWidth("hello world") - 1;  // "hello world" does not fit, "hello " does
    RichText* words = fixed(w);
    words->pushBackElement(text("hello world again"));
    words->formatText();
    // Whether "world again" fits in w depends on the font's widths, so either split is accepted.
    // Each row must still be no wider than w.
    EXPECT_EQ(joined(words), labelWidth("world again") <= w ? "[hello ][world again]" : "[hello ][world ][again]");
    for (Node* n : words->getItemList()) EXPECT_LE(n->getContentSize().width, w);
    EXPECT_FLOAT_EQ(words->getContentSize().width, w);

    // The extra half point lets "hello wo" fit while "hello wor" does not, forcing the break
    // inside "world".
    RichText* chars = fixed(labelWidth("hello wo") + 0.5f);
    chars->setWrapMode(RichText::WrapMode::WRAP_PER_CHAR);
    chars->pushBackElement(text("hello world"));
    chars->formatText();
    EXPECT_EQ(joined(chars), "[hello wo][rld]");

    // A word wider than the row is taken whole on a fresh row rather than lost.
    RichText* narrow = fixed(10);
    narrow->pushBackElement(text("abcdef gh"));
    narrow->formatText();
    EXPECT_EQ(joined(narrow), "[abcdef ][gh]");
}

TEST_F(RichTextTest, RowsStackFromTheTopWithNewlinesAndVerticalSpace) {
    RichText* r = fixed(400);
    r->setVerticalSpace(5);
    r->pushBackElement(text("one\n\nthree", 20));
    r->pushBackElement(ui::RichElementNewLine::create(0, Color3B::WHITE, 255));
    r->pushBackElement(text("four", 30));
    r->formatText();
    const auto& items = r->getItemList();
    ASSERT_EQ(items.size(), 4);  // one, the empty row, three, four
    const float h20 = items.at(0)->getContentSize().height;
    const float h30 = items.at(3)->getContentSize().height;
    EXPECT_FLOAT_EQ(items.at(1)->getContentSize().height, 20);  // an empty row is its font size tall
    // Worked total: rows "one" (h20), the empty row (20), "three" (h20) and "four" (h30), plus 5
    // points of vertical space for each of the 3 gaps between 4 rows.
    const float total = h20 + 20 + h20 + h30 + 3 * 5;
    EXPECT_FLOAT_EQ(r->getContentSize().height, total);
    // Rows stack from the top: the first row's bottom sits h20 below the top edge, and the last
    // row sits at 0.
    EXPECT_FLOAT_EQ(items.at(0)->getPositionY(), total - h20);
    EXPECT_FLOAT_EQ(items.at(3)->getPositionY(), 0);
    EXPECT_FLOAT_EQ(r->getRenderSize().height, total);
    EXPECT_FLOAT_EQ(r->getRenderSize().width, items.at(3)->getContentSize().width);
}

TEST_F(RichTextTest, AlignmentShiftsRowsAndIgnoresTrailingSpaces) {
    const float w = 300;
    RichText* r = fixed(w);
    r->setHorizontalAlignment(RichText::HorizontalAlignment::RIGHT);
    r->pushBackElement(text("right   "));
    r->formatText();
    Node* n = r->getItemList().at(0);
    // The trailing spaces are dropped from the label, so they do not push the visible text away
    // from the right edge.
    EXPECT_EQ(static_cast<Label*>(n)->getString(), "right");
    EXPECT_NEAR(n->getPositionX() + n->getContentSize().width, w, 0.01);
    r->setHorizontalAlignment(RichText::HorizontalAlignment::CENTER);
    r->formatText();
    n = r->getItemList().at(0);
    // Centred means equal margins, so 2x + width = w; a label 60 wide gives x = 120.
    EXPECT_NEAR(n->getPositionX() * 2 + n->getContentSize().width, w, 0.01);
}

TEST_F(RichTextTest, AutoSizeNeverWrapsAndGrowsDownward) {
    RichText* r = RichText::create();
    r->pushBackElement(text("a long line that would wrap"));
    r->pushBackElement(ui::RichElementNewLine::create(0, Color3B::WHITE, 255));
    r->pushBackElement(text("second"));
    Node* custom = Node::create();
    custom->setContentSize(Size(7, 3));
    r->pushBackElement(ui::RichElementCustomNode::create(0, Color3B::WHITE, 255, custom));
    r->pushBackElement(ui::RichElementImage::create(0, Color3B::WHITE, 255, "no/such.png"));
    r->formatText();
    // Three items: the two text rows and the custom node. The newline element produces no item.
    ASSERT_EQ(r->getItemList().size(), 3);  // the missing image is skipped
    const float w1 = labelWidth("a long line that would wrap"), w2 = labelWidth("second");
    // Without a fixed width, the content width adds the widths of all rows, even across the
    // newline: w1 + w2 + 7.
    EXPECT_FLOAT_EQ(r->getContentSize().width, w1 + w2 + 7);  // the sum over every row
    // Rows grow downward from y 0, so the first row lies below the origin.
    EXPECT_LT(r->getItemList().at(0)->getPositionY(), 0);
    // The render size takes only the widest row, w1, unlike the summed content width.
    EXPECT_FLOAT_EQ(r->getRenderSize().width, w1);
    EXPECT_EQ(r->getItemList().at(2), custom);
}

TEST_F(RichTextTest, XmlMarkupTakesTheInnermostStyle) {
    // The defaults map supplies the font face and the base size of 20 for text outside any font
    // tag.
    RichText* r = RichText::createWithXML(
        "plain <font color='#ff0000' size='30'>red <b>bold</b></font><br/><small>tiny</small>"
        "<outline color='#00ff00' size='2'>o</outline><a href='http://x'>link</a>",
        {{"KEY_FONT_FACE", kFont}, {"KEY_FONT_SIZE", "20"}});
    ASSERT_NE(r, nullptr);
    const auto& e = r->getElements();
    // Seven elements: "plain ", "red ", "bold", the newline, "tiny", "o" and "link".
    ASSERT_EQ(e.size(), 7);
    auto* red = static_cast<RichElementText*>(e.at(1));
    EXPECT_EQ(red->getColor(), Color3B(255, 0, 0));
    EXPECT_FLOAT_EQ(red->_fontSize, 30);
    auto* bold = static_cast<RichElementText*>(e.at(2));
    EXPECT_EQ(bold->_flags & RichElementText::BOLD_FLAG, RichElementText::BOLD_FLAG);
    EXPECT_EQ(e.at(3)->getType(), ui::RichElement::Type::NEWLINE);
    // <small> turns the default size of 20 into 16.
    EXPECT_FLOAT_EQ(static_cast<RichElementText*>(e.at(4))->_fontSize, 16);
    EXPECT_EQ(static_cast<RichElementText*>(e.at(5))->_outlineSize, 2);
    EXPECT_EQ(static_cast<RichElementText*>(e.at(6))->_url, "http://x");
    r->formatText();
    // Six items, because the newline element makes no node.
    EXPECT_EQ(r->getItemList().size(), 6);
}

TEST_F(RichTextTest, BadMarkupIsRefusedWithoutCrashing) {
    // Unclosed, misnested, and a control byte inside an unterminated attribute: each of these is
    // expected to return nullptr.
    EXPECT_EQ(RichText::createWithXML("<b>unclosed"), nullptr);
    EXPECT_EQ(RichText::createWithXML("<b><i>x</b></i>"), nullptr);
    EXPECT_EQ(RichText::createWithXML("<img src='a.png' width='\x01"), nullptr);
    std::string deep;
    // 100000 nested tags must be refused without exhausting the stack, while the 30 levels below
    // are accepted.
    for (int i = 0; i < 100000; ++i) deep += "<b>";
    deep += "x";
    for (int i = 0; i < 100000; ++i) deep += "</b>";
    EXPECT_EQ(RichText::createWithXML(deep), nullptr);
    std::string ok;
    for (int i = 0; i < 30; ++i) ok += "<i>";
    ok += "x";
    for (int i = 0; i < 30; ++i) ok += "</i>";
    EXPECT_NE(RichText::createWithXML(ok), nullptr);
}

// Bytes the heap holds now (the sanitizer's own count where it owns the heap).
size_t liveHeapBytes() {
#ifdef RICH_TEXT_TEST_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    // glibc's uordblks counts bytes in use in the arena and hblkhd counts bytes in mmapped blocks;
    // their sum is the live heap.
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

TEST_F(RichTextTest, WrappingHoldsMemoryInProportionToTheTextNotToItsRows) {
    std::string words;
    while (words.size() < 8000) words += "lorem ipsum dolor sit amet ";
    // Builds the font's glyphs before any measurement, so their one-time cost stays out of the
    // per-mode difference.
    labelWidth(words.substr(0, 200));  // the font's glyphs are made once, outside the count
    for (auto mode : {RichText::WrapMode::WRAP_PER_WORD, RichText::WrapMode::WRAP_PER_CHAR}) {
        // Every label made while formatting, kept or not, stays alive in this pool until counted.
        AutoreleasePool pool;
        const size_t before = liveHeapBytes();
        RichText* r = fixed(300);
        r->setWrapMode(mode);
        r->pushBackElement(text(words));
        r->formatText();
        const size_t held = liveHeapBytes() - before;
        const size_t rows = static_cast<size_t>(r->getItemList().size());
        // About 8000 characters in a 300-point row must wrap into well over 100 rows, so per-row
        // costs would show in the measurement.
        EXPECT_GT(rows, 100u);
        // A few hundred bytes a letter; laying out the rest of the text on every row held
        // thousands (tens of megabytes here).
        EXPECT_LT(held, words.size() * 1024) << held;
        // The labels made: one a row, and one for measuring.
        EXPECT_LE(pool.size(), rows + 3);
        // Joining the rows must give back the input exactly, so no character, spaces included, is
        // lost at a row break.
        std::string shown;
        for (Node* n : r->getItemList()) shown += static_cast<Label*>(n)->getString();
        EXPECT_EQ(shown, words);
    }
}

}  // namespace
}  // namespace uitest
