// Lua API of cc.Label in the stock shapes, and cc.LabelLetter.
#include "lua_cocos2dx_label.h"

#include "2d/Label.h"
#include "2d/LabelLetter.h"
#include "LuaBinding.h"

using namespace cocos2d;

namespace {

// Shared Lua type name used by every Label binding and return below.
const char kLabel[] = "cc.Label";

// The stock constants scripts pass to labels.
const char kConstants[] = R"lua(
cc = cc or {}
cc.TEXT_ALIGNMENT_LEFT, cc.TEXT_ALIGNMENT_CENTER, cc.TEXT_ALIGNMENT_RIGHT = 0, 1, 2
cc.VERTICAL_TEXT_ALIGNMENT_TOP, cc.VERTICAL_TEXT_ALIGNMENT_CENTER, cc.VERTICAL_TEXT_ALIGNMENT_BOTTOM = 0, 1, 2
cc.LabelEffect = { NORMAL = 0, OUTLINE = 1, SHADOW = 2, GLOW = 3, ITALICS = 4, BOLD = 5, UNDERLINE = 6,
                   STRIKETHROUGH = 7, ALL = 8 }
cc.GlyphCollection = { DYNAMIC = 0, NEHE = 1, ASCII = 2, CUSTOM = 3 }
)lua";

// The stock TTF configuration table: {fontFilePath=, fontSize=, glyphs=, customGlyphs=,
// distanceFieldEnabled=, outlineSize=, italics=, bold=, underline=, strikethrough=}; missing
// fields keep their defaults. Anything but a table fails.
bool toTTFConfig(lua_State* L, int idx, TTFConfig* out) {
    // Returns false only when the value is not a table. A field of the wrong type is skipped
    // silently, so *out keeps whatever it held for that field.
    if (!lua_istable(L, idx)) return false;
    // Turns a relative index into an absolute one, because every field lookup pushes a value and
    // would shift relative indices. For example, idx -1 with top 5 becomes 5.
    idx = idx < 0 ? lua_gettop(L) + idx + 1 : idx;
    // The fetched value stays pushed even when it is nil, which is why every lookup below is
    // followed by a pop.
    auto field = [&](const char* name) {
        lua_getfield(L, idx, name);
        return !lua_isnil(L, -1);
    };
    if (field("fontFilePath") && lua_isstring(L, -1)) out->fontFilePath = lua_tostring(L, -1);
    lua_pop(L, 1);
    if (field("fontSize") && lua_isnumber(L, -1)) out->fontSize = static_cast<float>(lua_tonumber(L, -1));
    lua_pop(L, 1);
    // glyphs is read as an integer and cast to GlyphCollection; see cc.GlyphCollection in the
    // constants.
    if (field("glyphs") && lua_isnumber(L, -1)) out->glyphs = static_cast<GlyphCollection>(lua_tointeger(L, -1));
    lua_pop(L, 1);
    if (field("customGlyphs") && lua_isstring(L, -1)) out->customGlyphs = lua_tostring(L, -1);
    lua_pop(L, 1);
    if (field("outlineSize") && lua_isnumber(L, -1)) out->outlineSize = static_cast<int>(lua_tointeger(L, -1));
    lua_pop(L, 1);
    struct Flag {
        const char* name;
        bool* value;
    } flags[] = {{"distanceFieldEnabled", &out->distanceFieldEnabled},
                 {"italics", &out->italics},
                 {"bold", &out->bold},
                 {"underline", &out->underline},
                 {"strikethrough", &out->strikethrough}};
    for (const Flag& f : flags) {
        // Uses Lua truthiness: false sets the flag to false, any other non-nil value sets it to
        // true, and nil leaves the default.
        if (field(f.name)) *f.value = lua_toboolean(L, -1) != 0;
        lua_pop(L, 1);
    }
    return true;
}

// Reads an integer argument and casts it to the enum; on failure *out is left untouched.
template <class Enum>
bool argEnum(LuabCall& c, int idx, Enum* out) {
    int value = 0;
    if (!c.arg(idx, &value)) return false;
    *out = static_cast<Enum>(value);
    return true;
}

// (config table, text [, hAlignment [, maxLineWidth]]) or (text, fontFile, fontSize [, dimensions
// [, hAlignment [, vAlignment]]]).
int lua_cocos2dx_Label_createWithTTF(lua_State* L) {
    auto c = luab_static(L, kLabel, "createWithTTF", __func__, LuabCountText::Plain);
    std::string text, file;
    auto h = TextHAlignment::LEFT;
    auto v = TextVAlignment::TOP;
    // The table form is chosen when the first argument is a table and there are 2 to 4 arguments.
    // For example, Label:createWithTTF(cfg, "hi", 1) has argc 3: config at 2, text at 3 and h read
    // from 4, with maxLineWidth staying 0.
    if (c.argc >= 2 && c.argc <= 4 && lua_istable(L, 2)) {
        TTFConfig config;
        int maxLineWidth = 0;
        // Each "c.argc < n ||" guard reads an optional argument only when it was passed, so
        // omitted ones keep the defaults set above.
        if (toTTFConfig(L, 2, &config) && c.arg(3, &text) && (c.argc < 3 || argEnum(c, 4, &h)) &&
            (c.argc < 4 || c.arg(5, &maxLineWidth))) {
            return c.ret(Label::createWithTTF(config, text, h, maxLineWidth), kLabel);
        }
        // A bad table-form call gives invalid arguments and does not fall back to the text/font
        // form.
        return luab_invalid_arguments(L, __func__);
    }
    // Every other count from 3 to 6 uses the text, font file and size form, with optional
    // dimensions, h and v. If argument 2 is a table, reading it as text fails, so a table with 5
    // or 6 arguments ends in invalid arguments.
    if (c.argc >= 3 && c.argc <= 6) {
        float size = 0;
        // When dimensions are omitted, a default-constructed Size is passed.
        Size dimensions;
        if (c.arg(2, &text) && c.arg(3, &file) && c.arg(4, &size) && (c.argc < 4 || c.arg(5, &dimensions)) &&
            (c.argc < 5 || argEnum(c, 6, &h)) && (c.argc < 6 || argEnum(c, 7, &v))) {
            return c.ret(Label::createWithTTF(text, file, size, dimensions, h, v), kLabel);
        }
        return luab_invalid_arguments(L, __func__);
    }
    // Reached only when the count fits neither form, for example 1 argument or more than 6.
    return c.wrongCount(2);
}

int lua_cocos2dx_Label_createWithSystemFont(lua_State* L) {
    auto c = luab_static(L, kLabel, "createWithSystemFont", __func__);
    std::string text, font;
    float size = 0;
    Size dimensions;
    auto h = TextHAlignment::LEFT;
    auto v = TextVAlignment::TOP;
    // Same argument shape as the text/font form of createWithTTF. Any mismatch in type or count
    // goes to c.fail(3).
    if (c.argc >= 3 && c.argc <= 6 && c.arg(2, &text) && c.arg(3, &font) && c.arg(4, &size) &&
        (c.argc < 4 || c.arg(5, &dimensions)) && (c.argc < 5 || argEnum(c, 6, &h)) &&
        (c.argc < 6 || argEnum(c, 7, &v))) {
        return c.ret(Label::createWithSystemFont(text, font, size, dimensions, h, v), kLabel);
    }
    return c.fail(3);
}

int lua_cocos2dx_Label_createWithBMFont(lua_State* L) {
    auto c = luab_static(L, kLabel, "createWithBMFont", __func__);
    std::string path, text;
    auto h = TextHAlignment::LEFT;
    int maxLineWidth = 0;
    Vec2 offset;
    // Optional arguments follow the same pattern; an omitted offset stays a default Vec2.
    if (c.argc >= 2 && c.argc <= 5 && c.arg(2, &path) && c.arg(3, &text) && (c.argc < 3 || argEnum(c, 4, &h)) &&
        (c.argc < 4 || c.arg(5, &maxLineWidth)) && (c.argc < 5 || c.arg(6, &offset))) {
        return c.ret(Label::createWithBMFont(path, text, h, maxLineWidth, offset), kLabel);
    }
    return c.fail(2);
}

int lua_cocos2dx_Label_setTTFConfig(lua_State* L) {
    auto c = luab_member<Label>(L, kLabel, "setTTFConfig", __func__);
    TTFConfig config;
    if (c.argc == 1) {
        // The config starts from TTFConfig defaults, not from the label's current config, so
        // fields missing from the table reset to those defaults. The engine's bool result is
        // returned.
        if (toTTFConfig(L, 2, &config)) return c.ret(c.self->setTTFConfig(config));
        return luab_invalid_arguments(L, __func__);
    }
    return c.fail(1);
}

int lua_cocos2dx_Label_setBMFontFilePath(lua_State* L) {
    auto c = luab_member<Label>(L, kLabel, "setBMFontFilePath", __func__);
    std::string path;
    Vec2 offset;
    if (c.argc >= 1 && c.argc <= 2 && c.arg(2, &path) && (c.argc < 2 || c.arg(3, &offset))) {
        // Returns the bool from setBMFontFilePath; the offset defaults to a default-constructed
        // Vec2.
        return c.ret(c.self->setBMFontFilePath(path, offset));
    }
    return c.fail(1);
}

int lua_cocos2dx_Label_enableOutline(lua_State* L) { return luab_enable_outline<Label>(L, kLabel, __func__, -1); }

int lua_cocos2dx_Label_enableShadow(lua_State* L) { return luab_enable_shadow<Label>(L, kLabel, __func__); }

int lua_cocos2dx_Label_disableEffect(lua_State* L) {
    auto c = luab_member<Label>(L, kLabel, "disableEffect", __func__);
    // With no argument the effect defaults to LabelEffect::ALL.
    auto effect = LabelEffect::ALL;
    if (c.argc <= 1 && (c.argc < 1 || argEnum(c, 2, &effect))) {
        c.self->disableEffect(effect);
        return c.returnSelf();
    }
    return c.fail(0);
}

int lua_cocos2dx_Label_setDimensions(lua_State* L) {
    auto c = luab_member<Label>(L, kLabel, "setDimensions", __func__);
    float width = 0, height = 0;
    if (c.argc == 2 && c.arg(2, &width) && c.arg(3, &height)) {
        c.self->setDimensions(width, height);
        return c.returnSelf();
    }
    return c.fail(2);
}

int lua_cocos2dx_Label_setAlignment(lua_State* L) {
    auto c = luab_member<Label>(L, kLabel, "setAlignment", __func__);
    auto h = TextHAlignment::LEFT;
    // v starts as the label's current vertical alignment, so a one-argument call changes only the
    // horizontal one. h has no usable default, because argument 2 is always required.
    auto v = c.self->getVerticalAlignment();
    if (c.argc >= 1 && c.argc <= 2 && argEnum(c, 2, &h) && (c.argc < 2 || argEnum(c, 3, &v))) {
        c.self->setAlignment(h, v);
        return c.returnSelf();
    }
    return c.fail(1);
}

int lua_cocos2dx_Label_setHorizontalAlignment(lua_State* L) {
    auto c = luab_member<Label>(L, kLabel, "setHorizontalAlignment", __func__);
    auto h = TextHAlignment::LEFT;
    if (c.argc == 1 && argEnum(c, 2, &h)) {
        c.self->setHorizontalAlignment(h);
        return c.returnSelf();
    }
    return c.fail(1);
}

int lua_cocos2dx_Label_setVerticalAlignment(lua_State* L) {
    auto c = luab_member<Label>(L, kLabel, "setVerticalAlignment", __func__);
    auto v = TextVAlignment::TOP;
    if (c.argc == 1 && argEnum(c, 2, &v)) {
        c.self->setVerticalAlignment(v);
        return c.returnSelf();
    }
    return c.fail(1);
}

int lua_cocos2dx_Label_getHorizontalAlignment(lua_State* L) {
    auto c = luab_member<Label>(L, kLabel, "getHorizontalAlignment", __func__);
    if (c.argc == 0) return c.ret(static_cast<int>(c.self->getHorizontalAlignment()));
    return c.fail(0);
}

int lua_cocos2dx_Label_getVerticalAlignment(lua_State* L) {
    auto c = luab_member<Label>(L, kLabel, "getVerticalAlignment", __func__);
    if (c.argc == 0) return c.ret(static_cast<int>(c.self->getVerticalAlignment()));
    return c.fail(0);
}

// The letter goes out under "cc.Sprite"; the push gives it its most derived registered type.
int lua_cocos2dx_Label_getLetter(lua_State* L) {
    auto c = luab_member<Label>(L, kLabel, "getLetter", __func__);
    int index = 0;
    // The index is passed to getLetter unchecked.
    if (c.argc == 1 && c.arg(2, &index)) return c.ret(c.self->getLetter(index), "cc.Sprite");
    return c.fail(1);
}

int lua_cocos2dx_LabelLetter_setVisible(lua_State* L) {
    // Binding on LabelLetter itself; it returns self so calls can be chained.
    auto c = luab_member<LabelLetter>(L, "cc.LabelLetter", "setVisible", __func__);
    bool visible = false;
    if (c.argc == 1 && c.arg(2, &visible)) {
        c.self->setVisible(visible);
        return c.returnSelf();
    }
    return c.fail(1);
}

}  // namespace

int lua_register_cocos2dx_LabelLetter(lua_State* L) {
    // Registered with cc.Sprite as its parent Lua type.
    luab_register_class<LabelLetter>(L, "cc.LabelLetter", "cc.Sprite",
                                     {{"setVisible", lua_cocos2dx_LabelLetter_setVisible}});
    return 1;
}

// The classes whose forwarding bindings are registered in one line each (LUAB_FORWARD).
namespace {
// Pairs cc.Label with its binding prefix for the LUAB_FORWARD entries.
const LuabClass<Label> kLabelClass{kLabel, "lua_cocos2dx_Label"};
}  // namespace

int register_all_cocos2dx_label(lua_State* L) {
    // Label sits under cc.Node. Plain forwards use LUAB_FORWARD, while calls with several shapes,
    // optional arguments or enum conversions have the hand-written bindings above.
    luab_register_class<Label>(L, kLabel, "cc.Node",
                               {LUAB_FORWARD(kLabelClass, static_getter, create),
                                {"createWithTTF", lua_cocos2dx_Label_createWithTTF},
                                {"createWithSystemFont", lua_cocos2dx_Label_createWithSystemFont},
                                {"createWithBMFont", lua_cocos2dx_Label_createWithBMFont},
                                {"setTTFConfig", lua_cocos2dx_Label_setTTFConfig},
                                {"setBMFontFilePath", lua_cocos2dx_Label_setBMFontFilePath},
                                LUAB_FORWARD(kLabelClass, setter, setString),
                                LUAB_FORWARD(kLabelClass, getter, getString),
                                LUAB_FORWARD(kLabelClass, getter, getStringLength),
                                LUAB_FORWARD(kLabelClass, getter, getStringNumLines),
                                LUAB_FORWARD(kLabelClass, setter, setTextColor),
                                LUAB_FORWARD(kLabelClass, getter, getTextColor),
                                {"enableOutline", lua_cocos2dx_Label_enableOutline},
                                {"enableShadow", lua_cocos2dx_Label_enableShadow},
                                {"disableEffect", lua_cocos2dx_Label_disableEffect},
                                LUAB_FORWARD(kLabelClass, getter, isShadowEnabled),
                                LUAB_FORWARD(kLabelClass, getter, getOutlineSize),
                                {"setDimensions", lua_cocos2dx_Label_setDimensions},
                                LUAB_FORWARD(kLabelClass, getter, getDimensions),
                                LUAB_FORWARD(kLabelClass, setter, setWidth),
                                LUAB_FORWARD(kLabelClass, getter, getWidth),
                                LUAB_FORWARD(kLabelClass, setter, setHeight),
                                LUAB_FORWARD(kLabelClass, getter, getHeight),
                                LUAB_FORWARD(kLabelClass, setter, setMaxLineWidth),
                                LUAB_FORWARD(kLabelClass, getter, getMaxLineWidth),
                                LUAB_FORWARD(kLabelClass, setter, setLineBreakWithoutSpace),
                                LUAB_FORWARD(kLabelClass, setter, setLineHeight),
                                LUAB_FORWARD(kLabelClass, getter, getLineHeight),
                                LUAB_FORWARD(kLabelClass, setter, setLineSpacing),
                                LUAB_FORWARD(kLabelClass, getter, getLineSpacing),
                                LUAB_FORWARD(kLabelClass, setter, setAdditionalKerning),
                                {"setAlignment", lua_cocos2dx_Label_setAlignment},
                                {"setHorizontalAlignment", lua_cocos2dx_Label_setHorizontalAlignment},
                                {"setVerticalAlignment", lua_cocos2dx_Label_setVerticalAlignment},
                                {"getHorizontalAlignment", lua_cocos2dx_Label_getHorizontalAlignment},
                                {"getVerticalAlignment", lua_cocos2dx_Label_getVerticalAlignment},
                                LUAB_FORWARD(kLabelClass, setter, setSystemFontName),
                                LUAB_FORWARD(kLabelClass, getter, getSystemFontName),
                                LUAB_FORWARD(kLabelClass, setter, setSystemFontSize),
                                LUAB_FORWARD(kLabelClass, getter, getSystemFontSize),
                                {"getLetter", lua_cocos2dx_Label_getLetter}});
    // sizeof minus 1 leaves the terminating NUL out of the chunk length. A load or run error
    // leaves one error message on the stack, which is popped so the stack stays balanced. The
    // error is otherwise ignored and registration goes on.
    if (luaL_loadbuffer(L, kConstants, sizeof(kConstants) - 1, "=[cc label constants]") != 0 ||
        lua_pcall(L, 0, 0, 0) != 0) {
        lua_pop(L, 1);
    }
    // Last: after every other "cc" class.
    return lua_register_cocos2dx_LabelLetter(L);
}
