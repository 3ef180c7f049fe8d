// A small tokenizer for the .fnt text lines: "tag key=value key="quoted value" ...".
#include "2d/FontFNT.h"

#include <cerrno>
#include <cstdlib>

namespace cocos2d {

namespace {

// Bounds for parsed values: page ids 0–255, coordinates up to 32768, and sizes and offsets within
// ±8192.
constexpr int kMaxPages = 256;
constexpr long kMaxCoordinate = 1 << 15;
constexpr long kMaxSize = 1 << 13;

struct Field {
    std::string key;
    std::string value;
};

// Splits one line into its tag and fields. Quotes may hold spaces; an unterminated quote runs to
// the line's end.
void splitLine(const char* p, const char* end, std::string& tag, std::vector<Field>& fields) {
    // Example: `char id=65 x=2` gives tag "char" and fields (id, 65) and (x, 2). `face="Open Sans"
    // bold` gives the value "Open Sans", and "bold" becomes a key with an empty value.
    tag.clear();
    fields.clear();
    // '\r' counts as space so CRLF files parse; '\n' never reaches here because parseBMFont splits
    // the text at it.
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (p < end && isSpace(*p)) ++p;
    while (p < end && !isSpace(*p)) tag.push_back(*p++);
    while (p < end) {
        while (p < end && isSpace(*p)) ++p;
        if (p >= end) break;
        Field f;
        while (p < end && !isSpace(*p) && *p != '=') f.key.push_back(*p++);
        if (p < end && *p == '=') {
            ++p;
            if (p < end && *p == '"') {
                ++p;
                while (p < end && *p != '"') f.value.push_back(*p++);
                // Steps past the closing quote so it does not start the next key.
                if (p < end) ++p;
            } else {
                while (p < end && !isSpace(*p)) f.value.push_back(*p++);
            }
        }
        fields.push_back(std::move(f));
    }
}

// A whole decimal number within [lo, hi]; anything else leaves out unchanged and answers false.
bool toInt(const std::string& text, long lo, long hi, int& out) {
    if (text.empty()) return false;
    // Cleared first so that an errno left over from an earlier call is not mistaken for an
    // overflow from this strtol.
    errno = 0;
    char* stop = nullptr;
    const long v = std::strtol(text.c_str(), &stop, 10);
    // The whole text must be consumed. Example: "12px" stops at 'p' and is rejected, as is any
    // value outside [lo, hi].
    if (errno != 0 || stop == text.c_str() || *stop != '\0' || v < lo || v > hi) return false;
    out = static_cast<int>(v);
    return true;
}

// Returns the first field with the key, so a repeated key keeps its first value.
const std::string* find(const std::vector<Field>& fields, const char* key) {
    for (const Field& f : fields) {
        if (f.key == key) return &f.value;
    }
    return nullptr;
}

// An absent or bad field leaves out untouched, so the defaults of BMFontConfig stand for optional
// keys.
bool readInt(const std::vector<Field>& fields, const char* key, long lo, long hi, int& out) {
    const std::string* v = find(fields, key);
    return v != nullptr && toInt(*v, lo, hi, out);
}

bool fail(std::string* why, const char* reason) {
    if (why != nullptr) *why = reason;
    return false;
}

}  // namespace

int BMFontConfig::kerning(char32_t first, char32_t second) const {
    if (kernings.empty()) return 0;
    auto it = kernings.find(kerningKey(first, second));
    return it == kernings.end() ? 0 : it->second;
}

// The config is reset first, so nothing from an earlier parse survives; on failure it may hold
// whatever was read before the error.
bool parseBMFont(const char* text, size_t size, BMFontConfig& out, std::string* why) {
    out = BMFontConfig{};
    if (text == nullptr) return fail(why, "no text");
    bool sawCommon = false;
    std::string tag;
    std::vector<Field> fields;
    const char* end = text + size;
    for (const char* line = text; line < end;) {
        const char* stop = line;
        while (stop < end && *stop != '\n') ++stop;
        splitLine(line, stop, tag, fields);
        // A last line with no trailing newline ends at end, so the loop stops cleanly.
        line = stop < end ? stop + 1 : end;

        if (tag == "info") {
            readInt(fields, "size", -kMaxSize, kMaxSize, out.fontSize);
        } else if (tag == "common") {
            // Every common line must carry a lineHeight from 1 to 4096; a bad or missing one fails
            // the whole file.
            if (!readInt(fields, "lineHeight", 1, 4096, out.lineHeight)) return fail(why, "bad lineHeight");
            readInt(fields, "base", -4096, 4096, out.base);
            readInt(fields, "scaleW", 0, kMaxCoordinate, out.scaleW);
            readInt(fields, "scaleH", 0, kMaxCoordinate, out.scaleH);
            sawCommon = true;
        } else if (tag == "page") {
            int id = -1;
            const std::string* file = find(fields, "file");
            // Page lines without a valid id or a file name are ignored. Ids may be sparse: ids 0
            // and 2 give three entries, with pages[1] left empty.
            if (!readInt(fields, "id", 0, kMaxPages - 1, id) || file == nullptr || file->empty()) continue;
            if (static_cast<int>(out.pages.size()) <= id) out.pages.resize(static_cast<size_t>(id) + 1);
            out.pages[static_cast<size_t>(id)] = *file;
        } else if (tag == "char") {
            int id = -1;
            BMFontGlyph g;
            // The id must be a Unicode code point outside the surrogate range.
            if (!readInt(fields, "id", 0, 0x10FFFF, id) || (id >= 0xD800 && id <= 0xDFFF)) continue;
            const bool ok =
                readInt(fields, "x", 0, kMaxCoordinate, g.x) && readInt(fields, "y", 0, kMaxCoordinate, g.y) &&
                readInt(fields, "width", 0, kMaxSize, g.width) && readInt(fields, "height", 0, kMaxSize, g.height);
            if (!ok) continue;
            readInt(fields, "xoffset", -kMaxSize, kMaxSize, g.xOffset);
            readInt(fields, "yoffset", -kMaxSize, kMaxSize, g.yOffset);
            readInt(fields, "xadvance", -kMaxSize, kMaxSize, g.xAdvance);
            readInt(fields, "page", 0, kMaxPages - 1, g.page);
            // A later char line with the same id replaces the earlier one.
            out.glyphs[static_cast<char32_t>(id)] = g;
        } else if (tag == "kerning") {
            int first = -1, second = -1, amount = 0;
            // A kerning pair is stored only when first, second and amount all parse.
            if (readInt(fields, "first", 0, 0x10FFFF, first) && readInt(fields, "second", 0, 0x10FFFF, second) &&
                readInt(fields, "amount", -kMaxSize, kMaxSize, amount)) {
                out.kernings[BMFontConfig::kerningKey(static_cast<char32_t>(first), static_cast<char32_t>(second))] =
                    amount;
            }
        }
    }
    // This is checked after every line has been read, so the common line may appear anywhere in
    // the file.
    if (!sawCommon) return fail(why, "no common line");
    bool anyPage = false;
    for (const std::string& p : out.pages) anyPage = anyPage || !p.empty();
    if (!anyPage) return fail(why, "no page");
    // A glyph on a page the file never named could not be drawn.
    for (auto it = out.glyphs.begin(); it != out.glyphs.end();) {
        const size_t page = static_cast<size_t>(it->second.page);
        if (page >= out.pages.size() || out.pages[page].empty()) {
            it = out.glyphs.erase(it);
        } else {
            ++it;
        }
    }
    return true;
}

}  // namespace cocos2d
