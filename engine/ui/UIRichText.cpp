/*
 * Builds a widget's displayed nodes from a list of rich elements and lays them out in rows.
 * formatText drops the old nodes, opens one row, and then turns each element into nodes. Each text
 * run becomes labels, split on newlines and, at a fixed width, wrapped into rows by wrapLine. Each
 * image becomes a sprite, and each custom node is used as it is. place appends a node to the
 * current row and opens a new row when the node would not fit in _leftSpace. layoutRows then
 * measures the rows, positions every node from the top down and adds it as a protected child. The
 * XML path walks parsed markup with an inherited style and pushes the same element types.
 */
#include "ui/UIRichText.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "2d/Label.h"
#include "2d/Sprite.h"
#include "2d/SpriteFrameCache.h"
#include "base/Log.h"
#include "platform/FileUtils.h"

namespace cocos2d {
namespace ui {

namespace {

// Marks the freshly made object autoreleased and returns it, so each element factory below can
// chain it into one expression.
template <class T>
T* autoreleased(T* object) {
    object->autorelease();
    return object;
}

// Byte offsets of the UTF-8 character starts of s, and s.size() at the end.
std::vector<size_t> charStarts(const std::string& s) {
    std::vector<size_t> starts;
    // Continuation bytes (10xxxxxx) are skipped. For "né", where é is two bytes, the result is {0,
    // 1, 3}, and character i spans starts[i] to starts[i+1].
    for (size_t i = 0; i < s.size(); ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) starts.push_back(i);
    // The closing s.size() lets the end of the last character be read as starts[chars] without a
    // special case.
    starts.push_back(s.size());
    return starts;
}

// A word ends after any character that is not an ASCII letter or digit.
bool isBreak(unsigned char c) { return c >= 0x80 || !std::isalnum(c); }

}  // namespace

// ---------------------------------------------------------------- elements

RichElementText* RichElementText::create(int tag, const Color3B& color, uint8_t opacity, const std::string& text,
                                         const std::string& fontName, float fontSize, uint32_t flags,
                                         const std::string& url, const Color3B& outlineColor, int outlineSize,
                                         const Color3B& shadowColor, const Size& shadowOffset, int shadowBlurRadius) {
    auto* e = autoreleased(new RichElementText());
    e->init(tag, color, opacity);
    // _type picks the handler that formatText runs for this element.
    e->_type = Type::TEXT;
    e->_text = text;
    e->_fontName = fontName;
    e->_fontSize = fontSize;
    e->_flags = flags;
    e->_url = url;
    e->_outlineColor = outlineColor;
    e->_outlineSize = outlineSize;
    e->_shadowColor = shadowColor;
    e->_shadowOffset = shadowOffset;
    e->_shadowBlurRadius = shadowBlurRadius;
    return e;
}

RichElementImage* RichElementImage::create(int tag, const Color3B& color, uint8_t opacity, const std::string& filePath,
                                           const std::string& url, Widget::TextureResType texType) {
    auto* e = autoreleased(new RichElementImage());
    e->init(tag, color, opacity);
    e->_type = Type::IMAGE;
    e->_filePath = filePath;
    e->_url = url;
    e->_textureType = texType;
    return e;
}

RichElementCustomNode* RichElementCustomNode::create(int tag, const Color3B& color, uint8_t opacity, Node* node) {
    auto* e = autoreleased(new RichElementCustomNode());
    e->init(tag, color, opacity);
    e->_type = Type::CUSTOM;
    // The element takes its own reference to the node and releases it in the destructor, so the
    // node stays alive while the element holds it.
    CC_SAFE_RETAIN(node);
    e->_customNode = node;
    return e;
}

RichElementCustomNode::~RichElementCustomNode() { CC_SAFE_RELEASE(_customNode); }

RichElementNewLine* RichElementNewLine::create(int tag, const Color3B& color, uint8_t opacity) {
    auto* e = autoreleased(new RichElementNewLine());
    e->init(tag, color, opacity);
    e->_type = Type::NEWLINE;
    return e;
}

// ---------------------------------------------------------------- rich text

RichText* RichText::create() {
    // If init fails, the object is deleted outright, since it was never autoreleased.
    auto* r = new RichText();
    if (r->init()) {
        r->autorelease();
        return r;
    }
    delete r;
    return nullptr;
}

void RichText::pushBackElement(RichElement* element) {
    // A null element is ignored. Any accepted change marks the layout dirty, so the next
    // adaptRenderers rebuilds it.
    if (element == nullptr) return;
    _richElements.pushBack(element);
    _formatTextDirty = true;
}

void RichText::insertElement(RichElement* element, int index) {
    if (element == nullptr) return;
    // The index is clamped into [0, size]. With four elements, -3 inserts at the front and 99
    // appends.
    _richElements.insert(std::max(0L, std::min(static_cast<long>(index), _richElements.size())), element);
    _formatTextDirty = true;
}

void RichText::removeElement(int index) {
    _richElements.erase(index);
    _formatTextDirty = true;
}

void RichText::removeElement(RichElement* element) {
    _richElements.eraseObject(element);
    _formatTextDirty = true;
}

void RichText::ignoreContentAdaptWithSize(bool ignore) {
    Widget::ignoreContentAdaptWithSize(ignore);
    // Switching to natural size and resizing both change how rows wrap, so the layout is rebuilt
    // lazily.
    _formatTextDirty = true;
}

void RichText::setContentSize(const Size& size) {
    Widget::setContentSize(size);
    _formatTextDirty = true;
}

void RichText::adaptRenderers() {
    // Rebuilding only when dirty keeps repeated renderer updates from remaking every label.
    if (_formatTextDirty) formatText();
}

void RichText::addRow() {
    _rows.emplace_back();
    // Every new row starts with the full fixed width free. At natural size, _leftSpace is still
    // decremented but place never consults it.
    _leftSpace = _customSize.width;
}

void RichText::place(Node* node) {
    const float w = node->getBoundingBox().size.width;
    // A node moves to a new row only at a fixed width, only when it is wider than the space left,
    // and never off an empty row. A node wider than the whole width therefore sits alone on its
    // row and drives _leftSpace negative.
    if (!_ignoreSize && w > _leftSpace && !_rows.back().empty()) addRow();
    _rows.back().push_back(node);
    _leftSpace -= w;
}

namespace {
Label* makeLabel(const std::string& text, RichElementText* e) {
    Label* label = nullptr;
    // A TTF label is made only when the font name names an existing file. Otherwise, or if that
    // creation fails, the name is passed to the system font.
    if (!e->_fontName.empty() && FileUtils::getInstance()->isFileExist(e->_fontName))
        label = Label::createWithTTF(text, e->_fontName, e->_fontSize);
    if (label == nullptr) label = Label::createWithSystemFont(text, e->_fontName, e->_fontSize);
    // Colour and opacity come from the element; outline and shadow are applied only when their
    // flag bits are set.
    label->setTextColor(Color4B(e->getColor(), e->getOpacity()));
    if (e->_flags & RichElementText::OUTLINE_FLAG) label->enableOutline(Color4B(e->_outlineColor), e->_outlineSize);
    if (e->_flags & RichElementText::SHADOW_FLAG)
        label->enableShadow(Color4B(e->_shadowColor), e->_shadowOffset, e->_shadowBlurRadius);
    return label;
}
}  // namespace

void RichText::handleText(RichElementText* e) {
    const std::string& text = e->_text;
    size_t lineStart = 0;
    bool firstLine = true;
    while (true) {
        // Each '\n' ends a line, and every line after the first opens a new row. For example,
        // "a\nb" puts a on the current row and b on the next.
        const size_t nl = text.find('\n', lineStart);
        const std::string line = text.substr(lineStart, nl == std::string::npos ? std::string::npos : nl - lineStart);
        if (!firstLine) addRow();
        firstLine = false;
        if (line.empty()) {
            // An empty line is as tall as its font.
            if (nl != std::string::npos || lineStart > 0) {
                // A spacer is added only when a newline is involved. Text "" adds nothing, while
                // "a\n" gives a second, empty line whose zero-wide spacer is one font size tall,
                // so the row keeps its height.
                Node* spacer = Node::create();
                spacer->setContentSize(Size(0, e->_fontSize));
                place(spacer);
            }
        } else if (_ignoreSize) {
            // At natural size a whole line becomes one label and never wraps.
            place(makeLabel(line, e));
        } else {
            wrapLine(line, e);
        }
        if (nl == std::string::npos) break;
        // Moves past the newline. Text ending in '\n' loops once more, with an empty final line.
        lineStart = nl + 1;
    }
}

// Only runs of the line that could fit on a row are ever laid out (doubling from a short run,
// then halving), so the labels made and the letters measured stay in proportion to the text
// rather than to its rows times the rest of the line.
void RichText::wrapLine(const std::string& line, RichElementText* e) {
    // Runs are probed at 32 characters, then 64, 128 and so on, capped at what is left of the
    // line.
    constexpr size_t kFirstProbe = 32;
    const std::vector<size_t> starts = charStarts(line);
    // Counts characters rather than bytes, so a run never splits a UTF-8 sequence.
    const size_t chars = starts.size() - 1;
    auto text = [&](size_t from, size_t count) {
        return line.substr(starts[from], starts[from + count] - starts[from]);
    };
    Label* probe = nullptr;
    auto fits = [&](size_t from, size_t count) {
        // One probe label is made on first use and reused for every measurement of this line; only
        // its string changes.
        if (probe == nullptr) probe = makeLabel("", e);
        probe->setString(text(from, count));
        // The run is compared with the space left on the current row, so the first piece on a
        // partly filled row gets less room.
        return probe->getContentSize().width <= _leftSpace;
    };
    // Tests the first byte of a character, so every non-ASCII character counts as a word end and
    // text in non-ASCII scripts can break after any of its characters.
    auto endsWord = [&](size_t index) { return isBreak(static_cast<unsigned char>(line[starts[index]])); };
    size_t from = 0;
    while (from < chars) {
        const size_t rest = chars - from;
        // The longest run that fits (widths grow with the run): lo letters fit, more than hi do not.
        size_t lo = 0, hi = rest;
        // Suppose 100 characters are left and 32 and 64 fit but 100 does not; this leaves lo = 64
        // and hi = 99. If 32 already fails, lo = 0 and hi = 31.
        for (size_t n = std::min(kFirstProbe, rest);; n = std::min(2 * n, rest)) {
            if (!fits(from, n)) {
                hi = n - 1;
                break;
            }
            lo = n;
            if (n == rest) break;
        }
        // The whole rest of the line fits, so it becomes one label and the loop ends without
        // opening a new row.
        if (lo == rest) {
            place(makeLabel(text(from, rest), e));
            break;
        }
        // Binary search. mid rounds up, so lo always moves when mid fits, and the loop ends at lo
        // == hi.
        while (lo < hi) {
            const size_t mid = (lo + hi + 1) / 2;
            if (fits(from, mid))
                lo = mid;
            else
                hi = mid - 1;
        }
        size_t take = lo;
        // In word mode the run is cut back until its last character is a break. For "hello world"
        // with 8 characters fitting, "hello wo" shrinks to "hello " (6), and world goes to the
        // next row.
        if (_wrapMode == WrapMode::WRAP_PER_WORD) {
            // Back to the end of the last whole word that fits.
            while (take > 0 && !endsWord(from + take - 1)) --take;
        }
        // take == 0 means not even one word fits in the space left.
        if (take == 0) {
            // On a partly filled row, the text is retried from a fresh row with the full width
            // before anything is forced.
            if (!_rows.back().empty()) {
                addRow();
                continue;
            }
            // Nothing fits on an empty row: the first word (or character), whatever its width.
            take = 1;
            // An empty row must take something to make progress: one character, or in word mode
            // the whole first word up to and including its break character, even if it overflows.
            if (_wrapMode == WrapMode::WRAP_PER_WORD) {
                while (take < rest && !endsWord(from + take - 1)) ++take;
            }
        }
        place(makeLabel(text(from, take), e));
        from += take;
        // A row is opened after every wrapped piece except the last, so the next element continues
        // on the row that holds this line's tail.
        if (from < chars) addRow();
    }
}

void RichText::handleImage(RichElementImage* e) {
    // PLIST looks the path up as a sprite frame name; any other type loads it as a file.
    Sprite* sprite = e->_textureType == TextureResType::PLIST ? Sprite::createWithSpriteFrameName(e->_filePath)
                                                              : Sprite::create(e->_filePath);
    if (sprite == nullptr) {
        // A missing image is logged and skipped, and the rest of the layout goes on without it.
        log("RichText: no image \"%s\"", e->_filePath.c_str());
        return;
    }
    // A width or height of zero or below, such as the -1 that the XML path uses when one is
    // absent, keeps the image's own size along that axis.
    const Size natural = sprite->getContentSize();
    // A given size stretches the image to it.
    if (e->_width > 0 && natural.width > 0) sprite->setScaleX(e->_width / natural.width);
    if (e->_height > 0 && natural.height > 0) sprite->setScaleY(e->_height / natural.height);
    sprite->setColor(e->getColor());
    sprite->setOpacity(e->getOpacity());
    place(sprite);
}

void RichText::formatText() {
    // The flag is cleared and the old nodes, item list and rows are dropped, so every pass starts
    // from a single empty row.
    _formatTextDirty = false;
    removeAllProtectedChildren();
    _itemList.clear();
    _rows.clear();
    addRow();
    for (RichElement* element : _richElements) {
        switch (element->getType()) {
            case RichElement::Type::TEXT:
                handleText(static_cast<RichElementText*>(element));
                break;
            case RichElement::Type::IMAGE:
                handleImage(static_cast<RichElementImage*>(element));
                break;
            case RichElement::Type::CUSTOM:
                if (Node* node = static_cast<RichElementCustomNode*>(element)->_customNode) {
                    // A custom node that already has a parent is left out of the layout.
                    if (node->getParent() == nullptr) place(node);
                }
                break;
            case RichElement::Type::NEWLINE:
                // A newline element only opens a row, so consecutive ones give empty rows of zero
                // height.
                addRow();
                break;
        }
    }
    layoutRows();
}

void RichText::layoutRows() {
    std::vector<float> heights, widths;
    float total = 0, sumWidth = 0, widest = 0;
    // First pass: a row's height is its tallest node, and its width is the sum of its nodes'
    // widths.
    for (auto& row : _rows) {
        float h = 0, w = 0;
        for (Node* n : row) {
            const Size s = n->getBoundingBox().size;
            h = std::max(h, s.height);
            w += s.width;
        }
        heights.push_back(h);
        widths.push_back(w);
        total += h;
        sumWidth += w;
        widest = std::max(widest, w);
    }
    // _verticalSpace goes between rows, not after the last one. Heights 20 and 30 with space 5
    // give a total of 55.
    if (_rows.size() > 1) total += _verticalSpace * static_cast<float>(_rows.size() - 1);
    // At a fixed width, rows stack down from the top. In the example, y starts at 55, which puts
    // row 0 at 35 and row 1 at 0. At natural size y starts at 0, and the rows sit below the
    // origin.
    float y = _ignoreSize ? 0.0f : total;
    for (size_t r = 0; r < _rows.size(); ++r) {
        y -= heights[r];
        float x = 0;
        if (!_ignoreSize && _hAlignment != HorizontalAlignment::LEFT && !_rows[r].empty()) {
            // Trailing spaces of the row's last label do not count towards its width.
            if (auto* label = dynamic_cast<Label*>(_rows[r].back())) {
                std::string s = label->getString();
                const size_t end = s.find_last_not_of(' ');
                if (end + 1 != s.size()) {
                    widths[r] -= label->getContentSize().width;
                    label->setString(end == std::string::npos ? std::string() : s.substr(0, end + 1));
                    widths[r] += label->getContentSize().width;
                }
            }
            // CENTER takes half the leftover width and RIGHT takes all of it. A row 80 wide in a
            // 200-wide widget starts at 60 or at 120.
            const float leftover = _customSize.width - widths[r];
            x = _hAlignment == HorizontalAlignment::CENTER ? leftover / 2 : leftover;
        }
        for (Node* n : _rows[r]) {
            // The zero anchor makes (x, y) each node's bottom-left corner, with nodes laid edge to
            // edge along the row.
            n->setAnchorPoint(Vec2::ZERO);
            n->setPosition(x, y);
            x += n->getBoundingBox().size.width;
            // Each node is added to the protected children that formatText clears, and recorded in
            // layout order for getItemList.
            addProtectedChild(n, 1);
            _itemList.pushBack(n);
        }
        y -= _verticalSpace;
    }
    // The render size uses the widest row, while the natural content size uses the sum of all
    // rows' widths.
    _renderSize = Size(widest, total);
    Node::setContentSize(_ignoreSize ? Size(sumWidth, total) : Size(_customSize.width, total));
}

// ---------------------------------------------------------------- XML

namespace {

// Holds the text style carried down the markup tree. walk takes it by value, so a tag's changes
// reach its descendants but not its siblings.
struct Style {
    std::string face = "Verdana";
    float size = 12;
    Color3B color = Color3B::WHITE;
    uint32_t flags = 0;
    std::string url;
    Color3B outlineColor = Color3B::WHITE;
    int outlineSize = -1;
    Color3B shadowColor = Color3B::BLACK;
    Size shadowOffset{2, -2};
    int shadowBlur = 0;
};

bool parseColor(const char* text, Color3B* out) {
    // Accepts only '#' followed by at least six characters, and strtoul reads the hex digits. For
    // example, "#ff8000" gives 0xff8000 and the bytes 255, 128, 0. On false the output is left as
    // it was, which lets callers keep an inherited colour.
    if (text == nullptr || text[0] != '#' || std::strlen(text) < 7) return false;
    const unsigned long v = std::strtoul(text + 1, nullptr, 16);
    *out = Color3B(static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v));
    return true;
}

struct XmlWalker {
    RichText* target;
    std::string error;

    // Depth grows by one per nested node and is checked before anything is pushed for that node.
    bool walk(const pugi::xml_node& node, Style style, int depth) {
        if (depth > RichText::kMaxXMLDepth) {
            error = "markup nested deeper than " + std::to_string(RichText::kMaxXMLDepth);
            return false;
        }
        const std::string name = node.name();
        // Each text or CDATA node becomes one text element in the current style, at full opacity
        // and tag 0.
        if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) {
            target->pushBackElement(RichElementText::create(
                0, style.color, 255, node.value(), style.face, style.size, style.flags, style.url, style.outlineColor,
                style.outlineSize, style.shadowColor, style.shadowOffset, style.shadowBlur));
            return true;
        }
        // Comments and other non-element nodes are skipped together with their subtrees.
        if (node.type() != pugi::node_element) return true;
        // Unrecognised element names change nothing, but their children are still walked.
        if (name == "font") {
            if (auto a = node.attribute("face")) style.face = a.value();
            if (auto a = node.attribute("size")) style.size = a.as_float(style.size);
            parseColor(node.attribute("color").value(), &style.color);
        } else if (name == "b") {
            style.flags |= RichElementText::BOLD_FLAG;
        } else if (name == "i") {
            style.flags |= RichElementText::ITALICS_FLAG;
        } else if (name == "u") {
            style.flags |= RichElementText::UNDERLINE_FLAG;
        } else if (name == "del") {
            style.flags |= RichElementText::STRIKETHROUGH_FLAG;
        } else if (name == "small") {
            // Nested size tags compound: small inside small gives 0.64 times the size.
            style.size *= 0.8f;
        } else if (name == "big") {
            style.size *= 1.25f;
        } else if (name == "a") {
            style.flags |= RichElementText::URL_FLAG;
            // A missing href yields an empty url.
            style.url = node.attribute("href").value();
        } else if (name == "outline") {
            style.flags |= RichElementText::OUTLINE_FLAG;
            parseColor(node.attribute("color").value(), &style.outlineColor);
            style.outlineSize = node.attribute("size").as_int(1);
        } else if (name == "shadow") {
            style.flags |= RichElementText::SHADOW_FLAG;
            parseColor(node.attribute("color").value(), &style.shadowColor);
            style.shadowOffset =
                Size(node.attribute("offsetWidth").as_float(2), node.attribute("offsetHeight").as_float(-2));
            style.shadowBlur = node.attribute("blurRadius").as_int(0);
        } else if (name == "glow") {
            style.flags |= RichElementText::GLOW_FLAG;
        } else if (name == "br") {
            // br is pushed before its children, so any content inside it comes after the break.
            target->pushBackElement(RichElementNewLine::create(0, style.color, 255));
        } else if (name == "img") {
            // type="1" selects a sprite frame name; any other value, or none, loads a file. The
            // image carries the link of any enclosing a tag.
            auto* image = RichElementImage::create(
                0, style.color, 255, node.attribute("src").value(), style.url,
                node.attribute("type").as_int(0) == 1 ? Widget::TextureResType::PLIST : Widget::TextureResType::LOCAL);
            // An absent width or height becomes -1, which handleImage treats as keeping the
            // natural size.
            image->setWidth(node.attribute("width").as_int(-1));
            image->setHeight(node.attribute("height").as_int(-1));
            target->pushBackElement(image);
        }
        // The first failing child stops the whole walk, so the depth error passes straight out.
        for (const pugi::xml_node& child : node.children())
            if (!walk(child, style, depth + 1)) return false;
        return true;
    }
};

}  // namespace

bool RichText::initWithXML(const std::string& xml, const std::map<std::string, std::string>& defaults,
                           std::string* error) {
    // Looks up a default by key, falling back to the built-in value when the map lacks it.
    auto get = [&](const char* key, const char* fallback) {
        auto it = defaults.find(key);
        return it == defaults.end() ? std::string(fallback) : it->second;
    };
    Style style;
    style.face = get("KEY_FONT_FACE", "Verdana");
    // atof gives 0 for a size string that is not numeric.
    style.size = static_cast<float>(std::atof(get("KEY_FONT_SIZE", "12").c_str()));
    parseColor(get("KEY_FONT_COLOR_STRING", "#ffffff").c_str(), &style.color);
    pugi::xml_document doc;
    // Wrapping in <font> makes the defaults the root style and lets the markup have several
    // top-level nodes.
    const std::string wrapped = "<font>" + xml + "</font>";
    const pugi::xml_parse_result parsed =
        doc.load_buffer(wrapped.data(), wrapped.size(), pugi::parse_default | pugi::parse_ws_pcdata);
    // The parse offset is moved back by the six characters of "<font>" so it points into the
    // caller's markup, clamped at 0.
    if (!parsed) {
        *error = std::string(parsed.description()) + " at offset " +
                 std::to_string(std::max<ptrdiff_t>(0, parsed.offset - 6));
        return false;
    }
    XmlWalker walker{this, std::string()};
    if (!walker.walk(doc.first_child(), style, 0)) {
        *error = walker.error;
        // Elements pushed before the depth error are discarded, so refused markup leaves no
        // partial content.
        _richElements.clear();
        return false;
    }
    return true;
}

RichText* RichText::createWithXML(const std::string& xml, const std::map<std::string, std::string>& defaults,
                                  const std::function<void(const std::string&)>& handleOpenUrl) {
    auto* r = new RichText();
    std::string error;
    if (r->init() && r->initWithXML(xml, defaults, &error)) {
        // The open-url handler is stored only on success. On failure the object is deleted
        // directly, since it was never autoreleased.
        r->_handleOpenUrl = handleOpenUrl;
        r->autorelease();
        return r;
    }
    log("RichText: bad markup: %s", error.c_str());
    delete r;
    return nullptr;
}

}  // namespace ui
}  // namespace cocos2d
