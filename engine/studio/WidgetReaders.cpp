// The widget readers of the node loader. Each options table is checked whole by the verifier (every
// nested table, string and struct it reads) before its reader runs, so readers only have to supply
// defaults for fields the file left out.
#include "studio/WidgetReaders.h"

#include <CSParseBinary_generated.h>

#include <algorithm>

#include "2d/Label.h"
#include "2d/SpriteFrameCache.h"
#include "base/Log.h"
#include "platform/FileUtils.h"
#include "studio/CSLoader.h"
#include "ui/UILayout.h"
#include "ui/UIListView.h"
#include "ui/UIScrollView.h"
#include "ui/UIWidgets.h"

namespace cocos2d {

namespace {

using ui::Widget;
using ResType = Widget::TextureResType;

std::string str(const flatbuffers::String* s) { return s != nullptr ? s->str() : std::string(); }

Color3B rgb(const csb::Color* c) { return c != nullptr ? Color3B(c->r(), c->g(), c->b()) : Color3B(255, 255, 255); }

Color4B argb(const csb::Color* c) {
    return c != nullptr ? Color4B(c->r(), c->g(), c->b(), c->a()) : Color4B(255, 255, 255, 255);
}

Size sizeOf(const csb::FlatSize* s) { return s != nullptr ? Size(s->width(), s->height()) : Size(); }

Rect rectOf(const csb::CapInsets* r) { return r != nullptr ? Rect(r->x(), r->y(), r->width(), r->height()) : Rect(); }

// An image a widget can load: a file (LOCAL) or a sprite frame (PLIST).
struct Image {
    std::string name;
    ResType type = ResType::LOCAL;
};

// Resolves an image reference: type 0 is a file path next to the file being built (or as given),
// type 1 a sprite-frame name whose plist is loaded first. A missing image gives false and a line;
// an empty path gives false silently. fileAsFrame: a path that is no file is tried as a frame name.
bool resolveImage(const csb::ResourceData* res, bool fileAsFrame, Image* out) {
    const std::string path = res != nullptr ? str(res->path()) : std::string();
    if (path.empty()) return false;
    if (res->resourceType() == 1) {
        const std::string plist = str(res->plistFile());
        if (!plist.empty()) SpriteFrameCache::getInstance()->addSpriteFramesWithFile(CSLoader::resolvePath(plist));
        if (SpriteFrameCache::getInstance()->getSpriteFrameByName(path) == nullptr) {
            log("CSLoader: sprite frame '%s' not found", path.c_str());
            return false;
        }
        *out = Image{path, ResType::PLIST};
        return true;
    }
    const std::string file = CSLoader::resolvePath(path);
    if (FileUtils::getInstance()->isFileExist(file)) {
        *out = Image{file, ResType::LOCAL};
        return true;
    }
    if (fileAsFrame && SpriteFrameCache::getInstance()->getSpriteFrameByName(path) != nullptr) {
        *out = Image{path, ResType::PLIST};
        return true;
    }
    log("CSLoader: image '%s' not found", path.c_str());
    return false;
}

// A font file named by a ResourceData, when it exists.
bool resolveFont(const csb::ResourceData* res, std::string* out) {
    const std::string path = res != nullptr ? str(res->path()) : std::string();
    if (path.empty()) return false;
    const std::string file = CSLoader::resolvePath(path);
    if (!FileUtils::getInstance()->isFileExist(file)) {
        log("CSLoader: font '%s' not found", path.c_str());
        return false;
    }
    *out = file;
    return true;
}

// Font and outline sizes as a file gives them, within what can be drawn: a hostile size would
// otherwise ask for glyph bitmaps of gigabytes. Sizes of 0 or less keep the widget's own.
constexpr int kMaxFontSize = 512;
constexpr int kMaxOutlineSize = 64;

bool fontSizeOf(int size, float* out) {
    if (size <= 0) return false;
    *out = static_cast<float>(std::min(size, kMaxFontSize));
    return true;
}

int outlineSizeOf(int size) { return std::max(0, std::min(size, kMaxOutlineSize)); }

// The outline and shadow of a text or a button title (target: a Text or a Label), each only when
// enabled and given a colour.
template <class Target, class T>
void applyOutlineAndShadow(Target* target, const T* o) {
    if (o->outlineEnabled() && o->outlineColor() != nullptr)
        target->enableOutline(argb(o->outlineColor()), outlineSizeOf(o->outlineSize()));
    if (o->shadowEnabled() && o->shadowColor() != nullptr)
        target->enableShadow(argb(o->shadowColor()), Size(o->shadowOffsetX(), o->shadowOffsetY()),
                             o->shadowBlurRadius());
}

// An enum value stored as an int, or the fallback when the file holds a value the enum lacks.
template <class E>
E enumOf(int value, int count, E fallback) {
    return value >= 0 && value < count ? static_cast<E>(value) : fallback;
}

// A reader whose options table T holds the common widget options at field 4.
template <class T, class W>
class WidgetReader : public NodeReaderProtocol {
public:
    bool verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) const override {
        return options == nullptr || verifier.VerifyTable(reinterpret_cast<const T*>(options));
    }
    const csb::WidgetOptions* nodeOptions(const flatbuffers::Table* options) const override {
        return options != nullptr ? reinterpret_cast<const T*>(options)->widgetOptions() : nullptr;
    }
    Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override {
        W* widget = W::create();
        if (widget == nullptr) return nullptr;
        const csb::WidgetOptions* common = nodeOptions(options);
        apply(widget, reinterpret_cast<const T*>(options), common);
        CSLoader::setComponentsWithFlatBuffers(widget, common);
        return widget;
    }

protected:
    // o may be null (no options table): every field then reads as its default.
    virtual void apply(W* widget, const T* o, const csb::WidgetOptions* common) = 0;
};

// The saved size, kept whatever the file's ignoreSize says (as the editor's reader leaves it).
void applySavedSize(Widget* widget, const csb::WidgetOptions* common) {
    widget->setContentSize(sizeOf(common != nullptr ? common->size() : nullptr));
}

class ImageViewReader : public WidgetReader<csb::ImageViewOptions, ui::ImageView> {
    void apply(ui::ImageView* view, const csb::ImageViewOptions* o, const csb::WidgetOptions* common) override {
        const bool scale9 = o != nullptr && o->scale9Enabled();
        view->setScale9Enabled(scale9);
        Image image;
        if (o != nullptr && resolveImage(o->fileNameData(), true, &image)) view->loadTexture(image.name, image.type);
        setWidgetPropsWithFlatBuffers(view, common);
        if (scale9) {
            view->ignoreContentAdaptWithSize(false);
            view->setContentSize(sizeOf(o->scale9Size()));
            view->setCapInsets(rectOf(o->capInsets()));
        } else {
            applySavedSize(view, common);
        }
    }
};

class TextReader : public WidgetReader<csb::TextOptions, ui::Text> {
    void apply(ui::Text* text, const csb::TextOptions* o, const csb::WidgetOptions* common) override {
        if (o != nullptr) {
            text->setString(str(o->text()));
            float fontSize = 0;
            if (fontSizeOf(o->fontSize(), &fontSize)) text->setFontSize(fontSize);
            text->setFontName(str(o->fontName()));
            if (o->areaWidth() != 0 || o->areaHeight() != 0)
                text->setTextAreaSize(Size(static_cast<float>(o->areaWidth()), static_cast<float>(o->areaHeight())));
            text->setTextHorizontalAlignment(enumOf(o->hAlignment(), 3, TextHAlignment::LEFT));
            text->setTextVerticalAlignment(enumOf(o->vAlignment(), 3, TextVAlignment::TOP));
            std::string font;
            if (resolveFont(o->fontResource(), &font)) text->setFontName(font);
            applyOutlineAndShadow(text, o);
        }
        // The widget colour tints the letters, not the node: outlines and shadows keep their own.
        const Color3B nodeColor = text->getColor();
        setWidgetPropsWithFlatBuffers(text, common);
        text->setColor(nodeColor);
        text->setTextColor(argb(common != nullptr ? common->color() : nullptr));
        const bool customSize = o != nullptr && o->isCustomSize();
        text->ignoreContentAdaptWithSize(!customSize);
    }
};

class TextBMFontReader : public WidgetReader<csb::TextBMFontOptions, ui::TextBMFont> {
    void apply(ui::TextBMFont* label, const csb::TextBMFontOptions* o, const csb::WidgetOptions* common) override {
        if (o != nullptr) {
            const csb::ResourceData* res = o->fileNameData();
            const std::string path = res != nullptr ? str(res->path()) : std::string();
            if (!path.empty()) {
                const std::string file = CSLoader::resolvePath(path);
                if (FileUtils::getInstance()->isFileExist(file)) {
                    label->setFntFile(file);
                } else {
                    log("CSLoader: bitmap font '%s' not found", path.c_str());
                }
            }
            label->setString(str(o->text()));
        }
        setWidgetPropsWithFlatBuffers(label, common);
        label->ignoreContentAdaptWithSize(true);
    }
};

class ButtonReader : public WidgetReader<csb::ButtonOptions, ui::Button> {
    void apply(ui::Button* button, const csb::ButtonOptions* o, const csb::WidgetOptions* common) override {
        const bool scale9 = o != nullptr && o->scale9Enabled();
        const bool displayState = o == nullptr || o->displaystate();
        button->setScale9Enabled(scale9);
        if (o != nullptr) {
            Image image;
            if (resolveImage(o->normalData(), false, &image)) button->loadTextureNormal(image.name, image.type);
            if (resolveImage(o->pressedData(), false, &image)) button->loadTexturePressed(image.name, image.type);
            if (resolveImage(o->disabledData(), false, &image)) button->loadTextureDisabled(image.name, image.type);
            button->setTitleText(str(o->text()));
            button->setTitleColor(rgb(o->textColor()));
            float fontSize = 0;
            if (fontSizeOf(o->fontSize(), &fontSize)) button->setTitleFontSize(fontSize);
            button->setTitleFontName(str(o->fontName()));
            std::string font;
            if (resolveFont(o->fontResource(), &font)) button->setTitleFontName(font);
        }
        button->setBright(displayState);
        button->setEnabled(displayState);
        if (o != nullptr) applyOutlineAndShadow(button->getTitleRenderer(), o);
        setWidgetPropsWithFlatBuffers(button, common);
        if (scale9) {
            button->ignoreContentAdaptWithSize(false);
            button->setCapInsets(rectOf(o->capInsets()));
            button->setContentSize(sizeOf(o->scale9Size()));
        } else {
            applySavedSize(button, common);
        }
        button->setBright(displayState);
    }
};

class CheckBoxReader : public WidgetReader<csb::CheckBoxOptions, ui::CheckBox> {
    void apply(ui::CheckBox* box, const csb::CheckBoxOptions* o, const csb::WidgetOptions* common) override {
        const bool selected = o == nullptr || o->selectedState();
        const bool displayState = o == nullptr || o->displaystate();
        if (o != nullptr) {
            // The box has one image type for both images; the background's decides.
            Image background, cross;
            const bool hasBackground = resolveImage(o->backGroundBoxData(), false, &background);
            const bool hasCross = resolveImage(o->frontCrossData(), false, &cross);
            if (hasBackground || hasCross)
                box->loadTextures(background.name, cross.name, hasBackground ? background.type : cross.type);
        }
        box->setSelected(selected);
        box->setBright(displayState);
        box->setEnabled(displayState);
        setWidgetPropsWithFlatBuffers(box, common);
    }
};

class LoadingBarReader : public WidgetReader<csb::LoadingBarOptions, ui::LoadingBar> {
    void apply(ui::LoadingBar* bar, const csb::LoadingBarOptions* o, const csb::WidgetOptions* common) override {
        Image image;
        if (o != nullptr && resolveImage(o->textureData(), false, &image)) bar->loadTexture(image.name, image.type);
        bar->setPercent(static_cast<float>(o != nullptr ? o->percent() : 80));
        bar->setDirection(enumOf(o != nullptr ? o->direction() : 0, 2, ui::LoadingBar::Direction::LEFT));
        setWidgetPropsWithFlatBuffers(bar, common);
    }
};

// The background and clipping options Panel, ScrollView and ListView tables share (fields @6 to
// @26), applied before the common options as the editor's readers do.
template <class T>
void applyPanelBackground(ui::Layout* layout, const T* o) {
    if (o == nullptr) return;
    layout->setClippingEnabled(o->clipEnabled());
    layout->setBackGroundImageScale9Enabled(o->backGroundScale9Enabled());
    if (const csb::ColorVector* v = o->colorVector())
        layout->setBackGroundColorVector(Vec2(v->vectorX(), v->vectorY()));
    layout->setBackGroundColorType(enumOf(o->colorType(), 3, ui::Layout::BackGroundColorType::NONE));
    layout->setBackGroundColor(rgb(o->bgStartColor()), rgb(o->bgEndColor()));
    layout->setBackGroundColor(rgb(o->bgColor()));
    layout->setBackGroundColorOpacity(o->bgColorOpacity());
    Image image;
    if (resolveImage(o->backGroundImageData(), false, &image)) layout->setBackGroundImage(image.name, image.type);
}

// After the common options: the nine-slice size when the background is nine-sliced, else the saved size.
template <class T>
void applyPanelSize(ui::Layout* layout, const T* o, const csb::WidgetOptions* common) {
    if (o != nullptr && o->backGroundScale9Enabled()) {
        layout->setBackGroundImageCapInsets(rectOf(o->capInsets()));
        layout->setContentSize(sizeOf(o->scale9Size()));
    } else if (!layout->isIgnoreContentAdaptWithSize()) {
        applySavedSize(layout, common);
    }
}

class LayoutReader : public WidgetReader<csb::PanelOptions, ui::Layout> {
    void apply(ui::Layout* layout, const csb::PanelOptions* o, const csb::WidgetOptions* common) override {
        applyPanelBackground(layout, o);
        setWidgetPropsWithFlatBuffers(layout, common);
        applyPanelSize(layout, o, common);
    }
};

class ScrollViewReader : public WidgetReader<csb::ScrollViewOptions, ui::ScrollView> {
    void apply(ui::ScrollView* view, const csb::ScrollViewOptions* o, const csb::WidgetOptions* common) override {
        applyPanelBackground(view, o);
        if (o != nullptr) {
            view->setInnerContainerSize(sizeOf(o->innerSize()));
            view->setDirection(enumOf(o->direction(), 4, ui::ScrollView::Direction::VERTICAL));
            view->setBounceEnabled(o->bounceEnabled());
            view->setScrollBarEnabled(o->scrollbarEnabeld());
            if (o->scrollbarEnabeld()) {
                view->setScrollBarAutoHideEnabled(o->scrollbarAutoHide());
                view->setScrollBarAutoHideTime(o->scrollbarAutoHideTime());
            }
        }
        setWidgetPropsWithFlatBuffers(view, common);
        applyPanelSize(view, o, common);
    }
};

class ListViewReader : public WidgetReader<csb::ListViewOptions, ui::ListView> {
    void apply(ui::ListView* list, const csb::ListViewOptions* o, const csb::WidgetOptions* common) override {
        applyPanelBackground(list, o);
        if (o != nullptr) {
            list->setInnerContainerSize(sizeOf(o->innerSize()));
            list->setBounceEnabled(o->bounceEnabled());
            // The editor writes the direction and gravity as names; its number field is not read.
            const std::string direction = str(o->directionType());
            if (direction.empty()) {
                list->setDirection(ui::ScrollView::Direction::HORIZONTAL);
                const std::string vertical = str(o->verticalType());
                if (vertical.empty()) {
                    list->setGravity(ui::ListView::Gravity::TOP);
                } else if (vertical == "Align_Bottom") {
                    list->setGravity(ui::ListView::Gravity::BOTTOM);
                } else if (vertical == "Align_VerticalCenter") {
                    list->setGravity(ui::ListView::Gravity::CENTER_VERTICAL);
                }
            } else if (direction == "Vertical") {
                list->setDirection(ui::ScrollView::Direction::VERTICAL);
                const std::string horizontal = str(o->horizontalType());
                if (horizontal.empty()) {
                    list->setGravity(ui::ListView::Gravity::LEFT);
                } else if (horizontal == "Align_Right") {
                    list->setGravity(ui::ListView::Gravity::RIGHT);
                } else if (horizontal == "Align_HorizontalCenter") {
                    list->setGravity(ui::ListView::Gravity::CENTER_HORIZONTAL);
                }
            }
            list->setItemsMargin(static_cast<float>(o->itemMargin()));
        }
        setWidgetPropsWithFlatBuffers(list, common);
        applyPanelSize(list, o, common);
    }
    // Items are widgets; anything else under a list view is dropped, as the editor's loader does.
    void attachChild(Node* parent, Node* child) override {
        if (auto* item = dynamic_cast<Widget*>(child)) static_cast<ui::ListView*>(parent)->pushBackCustomItem(item);
    }
};

}  // namespace

void setWidgetPropsWithFlatBuffers(Widget* widget, const csb::WidgetOptions* o) {
    if (widget == nullptr) return;
    widget->setCascadeColorEnabled(true);
    widget->setCascadeOpacityEnabled(true);
    widget->setAnchorPoint(Vec2::ZERO);
    // The editor's reader ends with the saved size whatever ignoreSize says; the classes that follow
    // their renderer's size (Text, TextBMFont) switch back afterwards.
    widget->ignoreContentAdaptWithSize(false);
    applySavedSize(widget, o);
    if (o == nullptr) return;
    widget->setTag(o->tag());
    widget->setActionTag(o->actionTag());
    widget->setTouchEnabled(o->touchEnabled());
    widget->setName(str(o->name()));
    const csb::Position* pos = o->position();
    widget->setPosition(pos != nullptr ? Vec2(pos->x(), pos->y()) : Vec2::ZERO);
    const csb::Scale* scale = o->scale();
    widget->setScaleX(scale != nullptr ? scale->scaleX() : 1.0f);
    widget->setScaleY(scale != nullptr ? scale->scaleY() : 1.0f);
    // The node keeps one rotation: the x skew-rotation, as the editor writes both equal.
    const csb::RotationSkew* rotation = o->rotationSkew();
    widget->setRotation(rotation != nullptr ? rotation->rotationSkewX() : 0.0f);
    widget->setVisible(o->visible());
    widget->setLocalZOrder(o->zOrder());
    widget->setColor(rgb(o->color()));
    widget->setOpacity(o->alpha());
    const csb::AnchorPoint* anchor = o->anchorPoint();
    widget->setAnchorPoint(anchor != nullptr ? Vec2(anchor->scaleX(), anchor->scaleY()) : Vec2::ZERO);
    widget->setFlippedX(o->flipX());
    widget->setFlippedY(o->flipY());
    widget->setCallbackType(str(o->callBackType()));
    widget->setCallbackName(str(o->callBackName()));
}

std::vector<std::pair<std::string, std::unique_ptr<NodeReaderProtocol>>> createWidgetReaders() {
    std::vector<std::pair<std::string, std::unique_ptr<NodeReaderProtocol>>> readers;
    readers.emplace_back("ImageView", std::make_unique<ImageViewReader>());
    readers.emplace_back("Text", std::make_unique<TextReader>());
    readers.emplace_back("TextBMFont", std::make_unique<TextBMFontReader>());
    readers.emplace_back("Button", std::make_unique<ButtonReader>());
    readers.emplace_back("CheckBox", std::make_unique<CheckBoxReader>());
    readers.emplace_back("LoadingBar", std::make_unique<LoadingBarReader>());
    readers.emplace_back("Layout", std::make_unique<LayoutReader>());
    readers.emplace_back("ScrollView", std::make_unique<ScrollViewReader>());
    readers.emplace_back("ListView", std::make_unique<ListViewReader>());
    return readers;
}

}  // namespace cocos2d
