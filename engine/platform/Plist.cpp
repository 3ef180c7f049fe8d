// Property-list reading: pugixml parses, an explicit stack builds the value tree, so a hostile
// file cannot run the native stack out however deep it nests.
#include "platform/Plist.h"

#include <pugixml.hpp>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/FileUtils.h"

namespace cocos2d {

// Walks the pairs from the back, so a repeated key gives its later value: keys a=1 then a=2 give
// 2. The search is linear, and any value that is not a dictionary has an empty dict and gives
// null.
const PlistValue* PlistValue::find(const std::string& key) const {
    for (auto it = dict.rbegin(); it != dict.rend(); ++it)
        if (it->first == key) return &it->second;
    return nullptr;
}

std::string PlistValue::asString() const {
    switch (type) {
        case Type::String:
            return string;
        case Type::Integer:
            // Integer values are stored as whole doubles, so the cast prints them with no
            // fraction. Real uses %g, so 0.5 prints "0.5" and 1e20 prints "1e+20". Arrays,
            // dictionaries and None give empty text.
            return std::to_string(static_cast<long long>(number));
        case Type::Real: {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%g", number);
            return buf;
        }
        case Type::Boolean:
            return boolean ? "true" : "false";
        default:
            return std::string();
    }
}

double PlistValue::asDouble() const {
    switch (type) {
        case Type::String:
            // strtod reads only the leading number, so "12px" gives 12, and text with no number
            // gives 0.
            return std::strtod(string.c_str(), nullptr);
        case Type::Integer:
        case Type::Real:
            return number;
        case Type::Boolean:
            return boolean ? 1.0 : 0.0;
        default:
            return 0.0;
    }
}

int PlistValue::asInt() const {
    const double d = asDouble();
    // The negated test also catches NaN, because every comparison with NaN is false. So 3e9 gives
    // 0, and -2.7 truncates to -2.
    if (!(d > -2147483648.0 && d < 2147483648.0)) return 0;  // NaN and out of range
    return static_cast<int>(d);
}

bool PlistValue::asBool() const {
    switch (type) {
        case Type::String:
            // Only these three exact spellings are true; "yes", "TRUE" and "2" are all false.
            return string == "true" || string == "1" || string == "YES";
        case Type::Boolean:
            return boolean;
        case Type::Integer:
        case Type::Real:
            return number != 0.0;
        default:
            return false;
    }
}

namespace {

// Fills out and returns true only for a scalar element. Containers and unknown names return false
// with out untouched, which is how buildTree tells them apart. date and data keep their raw text
// as a String.
bool leafValue(const pugi::xml_node& node, PlistValue* out) {
    const char* name = node.name();
    if (std::strcmp(name, "string") == 0 || std::strcmp(name, "date") == 0 || std::strcmp(name, "data") == 0) {
        out->type = PlistValue::Type::String;
        out->string = node.child_value();
    } else if (std::strcmp(name, "integer") == 0) {
        out->type = PlistValue::Type::Integer;
        // The text goes through strtod and is then truncated, so "12.9" becomes 12. An overflow to
        // infinity becomes 0.
        out->number = std::strtod(node.child_value(), nullptr);
        if (!std::isfinite(out->number)) out->number = 0;
        out->number = std::trunc(out->number);
    } else if (std::strcmp(name, "real") == 0) {
        out->type = PlistValue::Type::Real;
        out->number = std::strtod(node.child_value(), nullptr);
        if (!std::isfinite(out->number)) out->number = 0;
    } else if (std::strcmp(name, "true") == 0 || std::strcmp(name, "false") == 0) {
        out->type = PlistValue::Type::Boolean;
        // Only the element name decides the value; any content inside the element is ignored.
        out->boolean = name[0] == 't';
    } else {
        return false;
    }
    return true;
}

// One container being filled: its XML element, the next child to read, and for a dictionary the
// key read last.
struct Frame {
    pugi::xml_node node;
    pugi::xml_node next;
    PlistValue* value;
    std::string key;
    bool haveKey;
};

// Builds the tree depth-first without recursion. Each Frame resumes its container at `next`, and a
// child container is pushed so that it fills before its later siblings. On false, out may hold a
// partial tree, which parsePlist discards.
bool buildTree(const pugi::xml_node& root, PlistValue* out) {
    if (leafValue(root, out)) return true;
    const bool isDict = std::strcmp(root.name(), "dict") == 0;
    if (!isDict && std::strcmp(root.name(), "array") != 0) return false;
    out->type = isDict ? PlistValue::Type::Dict : PlistValue::Type::Array;
    std::vector<Frame> stack;
    stack.push_back({root, root.first_child(), out, std::string(), false});
    while (!stack.empty()) {
        Frame& top = stack.back();
        pugi::xml_node child = top.next;
        while (child && child.type() != pugi::node_element) child = child.next_sibling();
        if (!child) {
            stack.pop_back();
            continue;
        }
        // The frame advances before any push, so when it is resumed it continues with the next
        // sibling.
        top.next = child.next_sibling();
        PlistValue* slot;
        if (top.value->isDict()) {
            if (std::strcmp(child.name(), "key") == 0) {
                // A second key before a value replaces the first, and the first key is dropped.
                top.key = child.child_value();
                top.haveKey = true;
                continue;
            }
            if (!top.haveKey) continue;  // a value without its key is skipped
            // Only the top frame's vector grows, and deeper frames are popped before this one
            // grows again, so the slot pointers held by deeper frames stay valid.
            top.value->dict.emplace_back(top.key, PlistValue());
            top.haveKey = false;
            slot = &top.value->dict.back().second;
        } else {
            top.value->array.emplace_back();
            slot = &top.value->array.back();
        }
        if (leafValue(child, slot)) continue;
        const bool childDict = std::strcmp(child.name(), "dict") == 0;
        if (!childDict && std::strcmp(child.name(), "array") != 0) continue;  // unknown: stays None
        // The root frame counts as one level, so at most kMaxDepth frames exist; one more level of
        // nesting fails the whole parse.
        if (static_cast<int>(stack.size()) >= PlistValue::kMaxDepth) return false;
        slot->type = childDict ? PlistValue::Type::Dict : PlistValue::Type::Array;
        // `top` may dangle after the push; slot points into its (no longer growing) container.
        stack.push_back({child, child.first_child(), slot, std::string(), false});
    }
    return true;
}

// Braces, commas, spaces and tabs are skipped anywhere, so nesting is not checked: "{{1,2},{3,4}}"
// and "1 2 3 4" both fill four values. Any other character, a count other than count, or a
// non-finite number gives false.
bool parseNumbers(const std::string& text, float* out, int count) {
    int found = 0;
    const char* p = text.c_str();
    while (*p != '\0') {
        if (*p == '{' || *p == '}' || *p == ',' || *p == ' ' || *p == '\t') {
            ++p;
            continue;
        }
        char* end = nullptr;
        const double v = std::strtod(p, &end);
        // The found == count test stops a write past out when the text holds more numbers than
        // asked for.
        if (end == p || found == count || !std::isfinite(v)) return false;
        out[found++] = static_cast<float>(v);
        p = end;
    }
    return found == count;
}

}  // namespace

bool parsePlist(const char* data, size_t size, PlistValue* out) {
    *out = PlistValue();
    // out is reset first, so every failure leaves it as None.
    if (data == nullptr || size == 0) return false;
    pugi::xml_document doc;
    if (!doc.load_buffer(data, size, pugi::parse_default, pugi::encoding_auto)) return false;
    pugi::xml_node plist = doc.child("plist");
    // With a plist wrapper, its first element child is the value; without one, the root element
    // itself is the value.
    pugi::xml_node root = plist ? plist.first_child() : doc.document_element();
    while (root && root.type() != pugi::node_element) root = root.next_sibling();
    if (!root) return false;
    PlistValue tree;
    // Building into a local keeps out empty when the tree fails partway.
    if (!buildTree(root, &tree)) return false;
    *out = std::move(tree);
    return true;
}

bool parsePlistFile(const std::string& path, PlistValue* out) {
    const Data data = FileUtils::getInstance()->getDataFromFile(path);
    // A file that cannot be read gives null Data, and out is reset as on a parse failure.
    if (data.isNull()) {
        *out = PlistValue();
        return false;
    }
    return parsePlist(reinterpret_cast<const char*>(data.getBytes()), static_cast<size_t>(data.getSize()), out);
}

Vec2 plistPoint(const std::string& text) {
    float v[2];
    // On failure v is never read, and a zero vector is returned.
    return parseNumbers(text, v, 2) ? Vec2(v[0], v[1]) : Vec2();
}

Size plistSize(const std::string& text) {
    float v[2];
    return parseNumbers(text, v, 2) ? Size(v[0], v[1]) : Size();
}

Rect plistRect(const std::string& text) {
    float v[4];
    return parseNumbers(text, v, 4) ? Rect(v[0], v[1], v[2], v[3]) : Rect();
}

}  // namespace cocos2d
