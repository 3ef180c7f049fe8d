/*
 * Implements six leaf widgets. Each is built through made(), which runs Widget::init and then a
 * setup lambda, and either autoreleases the widget or deletes it. Every widget draws through
 * protected child renderers, which are nine-slice sprites made by newRenderer or labels. Each also
 * keeps the files, types and settings it was given, so copySpecialProperties can replay them onto
 * a blank clone from createCloneInstance. Every image load goes through loadIntoScale9, which
 * carries the sprite's cap insets across reloads. Setters that can change the measured size
 * re-apply _customSize through Widget::setContentSize while size is ignored, and adaptRenderers
 * then sizes and centres the renderers against _contentSize.
 */
#include "ui/UIWidgets.h"

#include "2d/SpriteFrame.h"
#include "2d/SpriteFrameCache.h"
#include "base/Log.h"
#include "platform/FileUtils.h"
#include "ui/UIScale9Sprite.h"

namespace cocos2d {
namespace ui {

namespace {
// Finishes two-phase construction. widget->init() must succeed first, and then init runs the
// caller's setup on the initialised widget. On success the widget is autoreleased and returned. If
// either step returns false, it is deleted and nullptr comes back. Every create in this file
// passes a setup that returns true, so only a failing init() yields nullptr.
template <class W, class Init>
W* made(W* widget, Init init) {
    if (widget->init() && init(widget)) {
        widget->autorelease();
        return widget;
    }
    delete widget;
    return nullptr;
}

// Centres renderer in the widget, at the widget's size or, with keepOwn, at its own.
void centre(Node* renderer, const Size& size) { renderer->setPosition(size.width / 2.0f, size.height / 2.0f); }

// Makes one image renderer for owner: a Scale9Sprite with nine-slice off, so a plain image shows
// until a widget turns slicing on. It is attached as a protected child at z. The widgets give
// images a lower z than titles, so titles draw on top.
Scale9Sprite* newRenderer(Widget* owner, int z) {
    Scale9Sprite* sprite = Scale9Sprite::create();
    sprite->setScale9Enabled(false);
    owner->addProtectedChild(sprite, z);
    return sprite;
}
}  // namespace

// Reads the sprite's current cap insets before loading and hands them to the new image, so a
// reload keeps insets set earlier by setCapInsets. A null sprite or an empty file returns false
// without logging. PLIST looks the name up in the shared SpriteFrameCache and logs when it is
// absent. Any other type loads the path as a file and returns what initWithFile reports.
bool loadIntoScale9(Scale9Sprite* sprite, const std::string& file, Widget::TextureResType type) {
    if (sprite == nullptr || file.empty()) return false;
    const Rect insets = sprite->getCapInsets();
    if (type == Widget::TextureResType::PLIST) {
        SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(file);
        if (frame == nullptr) {
            log("ui: no sprite frame \"%s\"", file.c_str());
            return false;
        }
        return sprite->setSpriteFrame(frame, insets);
    }
    return sprite->initWithFile(file, Rect::ZERO, insets);
}

// ---------------------------------------------------------------- ImageView

ImageView* ImageView::create() {
    return made(new ImageView(), [](ImageView*) { return true; });
}

// Setup runs after init(), so the renderer already exists. A failed load still returns the widget,
// because the setup returns true regardless.
ImageView* ImageView::create(const std::string& file, TextureResType type) {
    return made(new ImageView(), [&](ImageView* w) {
        w->loadTexture(file, type);
        return true;
    });
}

// z -1 puts the image behind children added at z 0 or above.
void ImageView::initRenderer() { _imageRenderer = newRenderer(this, -1); }

Node* ImageView::getVirtualRenderer() { return _imageRenderer; }

void ImageView::loadTexture(const std::string& file, TextureResType type) {
    // An empty name is ignored outright, keeping the previous file and type. This also means
    // cloning a model that has no texture leaves this widget's image alone.
    if (file.empty()) return;
    _textureFile = file;
    _imageTexType = type;
    // The texture size changes only on a successful load. After a failed one, the old size stays
    // and still answers getVirtualRendererSize.
    if (loadIntoScale9(_imageRenderer, file, type)) _imageTextureSize = _imageRenderer->getOriginalSize();
    // While size is ignored, re-applying the custom size through Widget runs its size handling
    // again now that the texture size may differ.
    if (_ignoreSize) Widget::setContentSize(_customSize);
}

void ImageView::setScale9Enabled(bool enabled) {
    _scale9Enabled = enabled;
    _imageRenderer->setScale9Enabled(enabled);
    // Enabling slicing also stops ignoring the content size, since a nine-slice image only matters
    // when stretched to a custom size. Disabling leaves that setting as it is.
    if (enabled) ignoreContentAdaptWithSize(false);
}

void ImageView::setCapInsets(const Rect& capInsets) {
    _capInsets = capInsets;
    _imageRenderer->setCapInsets(capInsets);
}

void ImageView::adaptRenderers() {
    // With size ignored, the image keeps its texture size, e.g. 64x32 even inside a 200x100
    // widget. Otherwise it takes the content size. Either way it is centred, at (100,50) in that
    // example.
    _imageRenderer->setContentSize(_ignoreSize ? _imageTextureSize : _contentSize);
    centre(_imageRenderer, _contentSize);
}

void ImageView::copySpecialProperties(Widget* model) {
    // Order matters: slicing and insets go first because loadIntoScale9 reads the sprite's current
    // insets, so the clone's image loads with the model's insets. A model that is not an ImageView
    // is ignored.
    if (auto* m = dynamic_cast<ImageView*>(model)) {
        setScale9Enabled(m->_scale9Enabled);
        setCapInsets(m->_capInsets);
        loadTexture(m->_textureFile, m->_imageTexType);
    }
}

// ---------------------------------------------------------------- Text

Text* Text::create() {
    return made(new Text(), [](Text*) { return true; });
}

Text* Text::create(const std::string& text, const std::string& fontName, float fontSize) {
    return made(new Text(), [&](Text* w) {
        w->setFontName(fontName);
        w->setFontSize(fontSize);
        w->setString(text);
        return true;
    });
}

void Text::initRenderer() {
    // Starts as an empty system-font label with the default _fontName and _fontSize. setFontName
    // may later switch it to a TTF configuration.
    _labelRenderer = Label::createWithSystemFont("", _fontName, _fontSize);
    addProtectedChild(_labelRenderer, -1);
}

Node* Text::getVirtualRenderer() { return _labelRenderer; }
// Before initRenderer has run there is no label, so the size is zero.
Size Text::getVirtualRendererSize() const { return _labelRenderer ? _labelRenderer->getContentSize() : Size::ZERO; }

// Shared tail of the setters that can change the label's measured size: text, font and area. It
// acts only while size is ignored, re-applying _customSize so Widget's size handling runs again.
void Text::labelChanged() {
    if (_ignoreSize) Widget::setContentSize(_customSize);
}

void Text::setString(const std::string& text) {
    _text = text;
    _labelRenderer->setString(text);
    labelChanged();
}

void Text::setFontSize(float size) {
    _fontSize = size;
    // A TTF label keeps its size inside its TTFConfig, so the size is written into a copy of that
    // config and set back.
    if (_type == Type::TTF) {
        TTFConfig config = _labelRenderer->getTTFConfig();
        config.fontSize = size;
        _labelRenderer->setTTFConfig(config);
    } else {
        _labelRenderer->setSystemFontSize(size);
    }
    labelChanged();
}

void Text::setFontName(const std::string& name) {
    _fontName = name;
    // Only an existing file is tried as a TTF font. The type becomes TTF only if setTTFConfig
    // accepts it, so a file that fails to load leaves the type SYSTEM. _fontSize goes into the
    // config so the text keeps its stored size.
    if (!name.empty() && FileUtils::getInstance()->isFileExist(name)) {
        TTFConfig config = _labelRenderer->getTTFConfig();
        config.fontFilePath = name;
        config.fontSize = _fontSize;
        _type = _labelRenderer->setTTFConfig(config) ? Type::TTF : Type::SYSTEM;
    } else {
        // Any other name, including an empty one, is passed on as a system font name, and the
        // stored size is re-applied with it.
        _type = Type::SYSTEM;
        _labelRenderer->setSystemFontName(name);
        _labelRenderer->setSystemFontSize(_fontSize);
    }
    labelChanged();
}

void Text::setTextColor(const Color4B& color) {
    _textColor = color;
    _labelRenderer->setTextColor(color);
}

void Text::setTextAreaSize(const Size& size) {
    _textAreaSize = size;
    // The area bounds the label's layout. adaptRenderers overwrites these dimensions with the
    // content size whenever size is not ignored.
    _labelRenderer->setDimensions(size.width, size.height);
    labelChanged();
}

void Text::setTextHorizontalAlignment(TextHAlignment alignment) {
    _hAlignment = alignment;
    // The label takes both alignments together, so each alignment setter passes the other one's
    // stored value.
    _labelRenderer->setAlignment(alignment, _vAlignment);
}

void Text::setTextVerticalAlignment(TextVAlignment alignment) {
    _vAlignment = alignment;
    _labelRenderer->setAlignment(_hAlignment, alignment);
}

// Effects go to the label only and are not stored, so copySpecialProperties does not carry them to
// a clone.
void Text::enableOutline(const Color4B& color, int size) { _labelRenderer->enableOutline(color, size); }
void Text::enableShadow(const Color4B& color, const Size& offset, int blur) {
    _labelRenderer->enableShadow(color, offset, blur);
}
void Text::disableEffect() { _labelRenderer->disableEffect(); }

void Text::adaptRenderers() {
    if (!_ignoreSize) {
        // A custom size is the text area, as the stock text has it.
        if (!_labelRenderer->getDimensions().equals(_contentSize))
            _labelRenderer->setDimensions(_contentSize.width, _contentSize.height);
    }
    centre(_labelRenderer, _contentSize);
}

void Text::copySpecialProperties(Widget* model) {
    if (auto* m = dynamic_cast<Text*>(model)) {
        // Font name comes before size because setFontName builds its config from the current
        // _fontSize, which setFontSize then corrects. The string is set last, so the final
        // labelChanged sees the copied font, area and alignment together.
        setFontName(m->_fontName);
        setFontSize(m->_fontSize);
        setTextColor(m->_textColor);
        setTextAreaSize(m->_textAreaSize);
        setTextHorizontalAlignment(m->_hAlignment);
        setTextVerticalAlignment(m->_vAlignment);
        setString(m->_text);
    }
}

// ---------------------------------------------------------------- TextBMFont

TextBMFont* TextBMFont::create() {
    return made(new TextBMFont(), [](TextBMFont*) { return true; });
}

TextBMFont* TextBMFont::create(const std::string& text, const std::string& fntFile) {
    return made(new TextBMFont(), [&](TextBMFont* w) {
        w->setFntFile(fntFile);
        w->setString(text);
        return true;
    });
}

// Builds the replacement label first, with the stored text, and swaps it in only on success. A
// missing .fnt therefore logs and leaves the current label and _fntFile untouched. The old label
// is removed from the protected children before the new one is added at z -1.
void TextBMFont::setFntFile(const std::string& fntFile) {
    Label* label = Label::createWithBMFont(fntFile, _text);
    if (label == nullptr) {
        log("TextBMFont: cannot load \"%s\"", fntFile.c_str());
        return;
    }
    if (_labelRenderer) removeProtectedChild(_labelRenderer);
    _fntFile = fntFile;
    _labelRenderer = label;
    addProtectedChild(_labelRenderer, -1);
    if (_ignoreSize) Widget::setContentSize(_customSize);
}

void TextBMFont::setString(const std::string& text) {
    _text = text;
    // Before any font file is set there is no label. The text is still stored and is given to the
    // label that setFntFile later creates.
    if (_labelRenderer) _labelRenderer->setString(text);
    if (_ignoreSize) Widget::setContentSize(_customSize);
}

Size TextBMFont::getVirtualRendererSize() const {
    return _labelRenderer ? _labelRenderer->getContentSize() : Size::ZERO;
}

void TextBMFont::adaptRenderers() {
    if (_labelRenderer) centre(_labelRenderer, _contentSize);
}

void TextBMFont::copySpecialProperties(Widget* model) {
    if (auto* m = dynamic_cast<TextBMFont*>(model)) {
        // An empty model file is skipped, leaving this widget's own label in place. The text is
        // copied either way.
        if (!m->_fntFile.empty()) setFntFile(m->_fntFile);
        setString(m->_text);
    }
}

// ---------------------------------------------------------------- Button

Button* Button::create() {
    return made(new Button(), [](Button*) { return true; });
}

Button* Button::create(const std::string& normal, const std::string& pressed, const std::string& disabled,
                       TextureResType type) {
    return made(new Button(), [&](Button* w) {
        w->loadTextures(normal, pressed, disabled, type);
        return true;
    });
}

// The three images share z -2 and the title sits at z -1, so the title draws over whichever image
// is visible. Only the normal image starts visible, and showOnly switches between them.
void Button::initRenderer() {
    _buttonNormalRenderer = newRenderer(this, -2);
    _buttonClickedRenderer = newRenderer(this, -2);
    _buttonDisabledRenderer = newRenderer(this, -2);
    _buttonClickedRenderer->setVisible(false);
    _buttonDisabledRenderer->setVisible(false);
    _titleRenderer = Label::createWithSystemFont("", "", _titleFontSize);
    addProtectedChild(_titleRenderer, -1);
}

// Returns the normal image even while the pressed or disabled one is showing.
Node* Button::getVirtualRenderer() { return _buttonNormalRenderer; }

Size Button::getVirtualRendererSize() const {
    if (_loaded[0]) return _normalTextureSize;
    // Without an image the title decides, as it does for the stock button.
    return _titleRenderer ? _titleRenderer->getContentSize() : Size::ZERO;
}

void Button::loadTextures(const std::string& normal, const std::string& pressed, const std::string& disabled,
                          TextureResType type) {
    loadTextureNormal(normal, type);
    loadTexturePressed(pressed, type);
    loadTextureDisabled(disabled, type);
}

void Button::loadTextureNormal(const std::string& file, TextureResType type) {
    // File and type are recorded even when loading fails, so a clone retries the same source.
    _files[0] = file;
    _types[0] = type;
    _loaded[0] = loadIntoScale9(_buttonNormalRenderer, file, type);
    // On failure the size drops to zero, so no stale size survives.
    _normalTextureSize = _loaded[0] ? _buttonNormalRenderer->getOriginalSize() : Size::ZERO;
    // Only the normal image refreshes the size, since only it feeds getVirtualRendererSize.
    if (_ignoreSize) Widget::setContentSize(_customSize);
}

void Button::loadTexturePressed(const std::string& file, TextureResType type) {
    _files[1] = file;
    _types[1] = type;
    // Pressed and disabled images never change the widget's size. Their load result only decides
    // which sprite the press-state handlers show.
    _loaded[1] = loadIntoScale9(_buttonClickedRenderer, file, type);
}

void Button::loadTextureDisabled(const std::string& file, TextureResType type) {
    _files[2] = file;
    _types[2] = type;
    _loaded[2] = loadIntoScale9(_buttonDisabledRenderer, file, type);
}

void Button::setScale9Enabled(bool enabled) {
    _scale9Enabled = enabled;
    for (Scale9Sprite* s : {_buttonNormalRenderer, _buttonClickedRenderer, _buttonDisabledRenderer})
        s->setScale9Enabled(enabled);
    // Turning slicing on also stops ignoring the content size, so the images stretch to the custom
    // size.
    if (enabled) ignoreContentAdaptWithSize(false);
}

void Button::setCapInsets(const Rect& capInsets) {
    _capInsets = capInsets;
    // All three states get the same insets, so every state's image slices alike.
    for (Scale9Sprite* s : {_buttonNormalRenderer, _buttonClickedRenderer, _buttonDisabledRenderer})
        s->setCapInsets(capInsets);
}

void Button::setTitleText(const std::string& text) {
    _titleRenderer->setString(text);
    // The title affects size only while size is ignored and no normal image is loaded. That is the
    // one case in which the title's size is the virtual renderer size.
    if (_ignoreSize && !_loaded[0]) Widget::setContentSize(_customSize);
}
std::string Button::getTitleText() const { return _titleRenderer->getString(); }
// The colour is stored only in the label, and getTitleColor reads it back from there.
void Button::setTitleColor(const Color3B& color) { _titleRenderer->setTextColor(Color4B(color)); }
Color3B Button::getTitleColor() const { return Color3B(_titleRenderer->getTextColor()); }
void Button::setTitleFontSize(float size) {
    _titleFontSize = size;
    _titleRenderer->setSystemFontSize(size);
}
void Button::setTitleFontName(const std::string& name) {
    _titleFontName = name;
    _titleRenderer->setSystemFontName(name);
}

void Button::showOnly(Node* renderer, float zoom) {
    for (Scale9Sprite* s : {_buttonNormalRenderer, _buttonClickedRenderer, _buttonDisabledRenderer}) {
        // Exactly one sprite, the one equal to renderer, stays visible. All three sprites and the
        // title get the same scale, so returning to normal at 1.0 also undoes a press zoom.
        s->setVisible(s == renderer);
        s->setScale(zoom);
    }
    _titleRenderer->setScale(zoom);
}

void Button::onPressStateChangedToNormal() { showOnly(_buttonNormalRenderer, 1.0f); }

void Button::onPressStateChangedToPressed() {
    // The zoom is 1 + _zoomScale only when the press action is on, e.g. the default 0.1 gives 1.1.
    // Otherwise it stays 1.0.
    const float zoom = _pressedActionEnabled ? 1.0f + _zoomScale : 1.0f;
    if (_loaded[1]) {
        showOnly(_buttonClickedRenderer, zoom);
    } else {
        // Without a pressed image the normal one zooms.
        showOnly(_buttonNormalRenderer, zoom);
    }
}

void Button::onPressStateChangedToDisabled() {
    // With no disabled image, the normal image is shown grayed instead.
    if (_loaded[2]) {
        showOnly(_buttonDisabledRenderer, 1.0f);
    } else {
        showOnly(_buttonNormalRenderer, 1.0f);
        _buttonNormalRenderer->setState(Scale9Sprite::State::GRAY);
    }
}

void Button::adaptRenderers() {
    // Clears a gray state left by onPressStateChangedToDisabled once the widget is bright again.
    if (_bright) _buttonNormalRenderer->setState(Scale9Sprite::State::NORMAL);
    for (Scale9Sprite* s : {_buttonNormalRenderer, _buttonClickedRenderer, _buttonDisabledRenderer}) {
        // Ignoring size keeps each image at its original size, and slicing stretches it to the
        // content size. A plain image is also resized by the next check, but only if its original
        // size is positive, so an unloaded sprite keeps its zero size. A 40x20 plain image on a
        // 120x60 button becomes 120x60.
        s->setContentSize(_ignoreSize || !_scale9Enabled ? s->getOriginalSize() : _contentSize);
        if (!_ignoreSize && !_scale9Enabled && s->getOriginalSize().width > 0 && s->getOriginalSize().height > 0) {
            // A plain image is scaled to the custom size.
            s->setContentSize(_contentSize);
        }
        centre(s, _contentSize);
    }
    centre(_titleRenderer, _contentSize);
}

void Button::copySpecialProperties(Widget* model) {
    if (auto* m = dynamic_cast<Button*>(model)) {
        // Slicing and insets come before the loads so loadIntoScale9 applies the model's insets to
        // each image.
        setScale9Enabled(m->_scale9Enabled);
        setCapInsets(m->_capInsets);
        loadTextureNormal(m->_files[0], m->_types[0]);
        loadTexturePressed(m->_files[1], m->_types[1]);
        loadTextureDisabled(m->_files[2], m->_types[2]);
        setTitleFontName(m->_titleFontName);
        setTitleFontSize(m->_titleFontSize);
        // Title colour and text are read through the model's label, since only the label holds
        // them.
        setTitleColor(m->getTitleColor());
        setTitleText(m->getTitleText());
        // The press zoom settings are plain fields and are copied directly.
        _pressedActionEnabled = m->_pressedActionEnabled;
        _zoomScale = m->_zoomScale;
    }
}

// ---------------------------------------------------------------- CheckBox

CheckBox* CheckBox::create() {
    return made(new CheckBox(), [](CheckBox*) { return true; });
}

CheckBox* CheckBox::create(const std::string& background, const std::string& cross, TextureResType type) {
    return made(new CheckBox(), [&](CheckBox* w) {
        w->loadTextures(background, cross, type);
        return true;
    });
}

void CheckBox::initRenderer() {
    _backGroundBoxRenderer = newRenderer(this, -2);
    _frontCrossRenderer = newRenderer(this, -2);
    // The cross stays hidden until setSelected(true).
    _frontCrossRenderer->setVisible(false);
}

// Both images share one type. Load results are ignored, so a missing background leaves a sprite
// whose original size still answers getVirtualRendererSize.
void CheckBox::loadTextures(const std::string& background, const std::string& cross, TextureResType type) {
    _files[0] = background;
    _files[1] = cross;
    _type = type;
    loadIntoScale9(_backGroundBoxRenderer, background, type);
    loadIntoScale9(_frontCrossRenderer, cross, type);
    if (_ignoreSize) Widget::setContentSize(_customSize);
}

// Only the background decides the size; the cross does not count.
Size CheckBox::getVirtualRendererSize() const { return _backGroundBoxRenderer->getOriginalSize(); }

void CheckBox::setSelected(bool selected) {
    _isSelected = selected;
    // Setting the selection from code shows or hides the cross without firing the callback. Only
    // releaseUpEvent reports a change.
    _frontCrossRenderer->setVisible(selected);
}

void CheckBox::releaseUpEvent() {
    // Base release handling runs first, then the toggle, so the callback gets the new state: a box
    // that was unselected reports SELECTED.
    Widget::releaseUpEvent();
    setSelected(!_isSelected);
    if (_checkBoxEventCallback) _checkBoxEventCallback(this, _isSelected ? EventType::SELECTED : EventType::UNSELECTED);
}

void CheckBox::adaptRenderers() {
    for (Scale9Sprite* s : {_backGroundBoxRenderer, _frontCrossRenderer}) {
        // Both images get the same size and centre, so the cross lies exactly over the background.
        s->setContentSize(_ignoreSize ? s->getOriginalSize() : _contentSize);
        centre(s, _contentSize);
    }
}

void CheckBox::copySpecialProperties(Widget* model) {
    if (auto* m = dynamic_cast<CheckBox*>(model)) {
        loadTextures(m->_files[0], m->_files[1], m->_type);
        setSelected(m->_isSelected);
        // The clone gets a copy of the model's listener, so both boxes report to the same handler.
        _checkBoxEventCallback = m->_checkBoxEventCallback;
    }
}

// ---------------------------------------------------------------- LoadingBar

LoadingBar* LoadingBar::create() {
    return made(new LoadingBar(), [](LoadingBar*) { return true; });
}

LoadingBar* LoadingBar::create(const std::string& texture, float percentage) {
    return create(texture, TextureResType::LOCAL, percentage);
}

LoadingBar* LoadingBar::create(const std::string& texture, TextureResType type, float percentage) {
    return made(new LoadingBar(), [&](LoadingBar* w) {
        w->loadTexture(texture, type);
        w->setPercent(percentage);
        return true;
    });
}

void LoadingBar::initRenderer() {
    _barRenderer = newRenderer(this, -1);
    // The bottom-left anchor lets adaptRenderers place the bar by its left edge: x 0 fills from
    // the left, and a larger x makes the bar end at the right edge.
    _barRenderer->setAnchorPoint(Vec2::ZERO);
}

Node* LoadingBar::getVirtualRenderer() { return _barRenderer; }

void LoadingBar::loadTexture(const std::string& texture, TextureResType type) {
    _textureFile = texture;
    _type = type;
    // _fullRect keeps the whole texture rect from load time. adaptRenderers crops from it each
    // time, because after a crop the sprite's own rect is only the shown part.
    if (loadIntoScale9(_barRenderer, texture, type)) {
        _barRendererTextureSize = _barRenderer->getOriginalSize();
        _fullRect = _barRenderer->getTextureRect();
    }
    // Re-applied after loading so the bottom-left placement in adaptRenderers holds for the new
    // image.
    _barRenderer->setAnchorPoint(Vec2::ZERO);
    if (_ignoreSize) Widget::setContentSize(_customSize);
}

// Clamps to 0..100: 150 becomes 100 and -5 becomes 0.
void LoadingBar::setPercent(float percent) { _percent = std::max(0.0f, std::min(100.0f, percent)); }

void LoadingBar::setCapInsets(const Rect& capInsets) {
    _capInsets = capInsets;
    _barRenderer->setCapInsets(capInsets);
}

void LoadingBar::adaptRenderers() {
    const float p = _percent / 100.0f;
    // With size ignored the full bar is the texture size; otherwise it is the content size.
    const Size full = _ignoreSize ? _barRendererTextureSize : _contentSize;
    if (_scale9Enabled) {
        _barRenderer->setScale9Enabled(true);
        // A sliced bar stretches its image across the shown fraction of the width at full height.
        _barRenderer->setContentSize(Size(full.width * p, full.height));
    } else if (_barRenderer->getTexture() != nullptr && _fullRect.size.width > 0) {
        // Shows the leading part of the image, unstretched along the bar.
        Rect part = _fullRect;
        // Crops the texture rect to the shown fraction. A 100-wide rect at 40% keeps 40. RIGHT
        // moves the crop to start at maxX - 40, so the right end of the image shows.
        part.size.width = _fullRect.size.width * p;
        if (_direction == Direction::RIGHT) part.origin.x = _fullRect.getMaxX() - part.size.width;
        _barRenderer->setScale9Enabled(false);
        // Slicing is turned off before rebuilding from the cropped rect, and the part is then
        // sized to the bar fraction.
        _barRenderer->updateWithSprite(_barRenderer->getTexture(), part, false, _capInsets);
        _barRenderer->setContentSize(Size(full.width * p, full.height));
    }
    // LEFT puts the bar at x 0. Otherwise it ends at the right edge: content width 200 and full
    // width 200 at 40% give width 80 at x 120. The y centres the full bar height vertically.
    const float x = _direction == Direction::LEFT ? 0.0f : _contentSize.width - full.width * p;
    _barRenderer->setPosition(x, (_contentSize.height - full.height) / 2.0f);
}

void LoadingBar::copySpecialProperties(Widget* model) {
    if (auto* m = dynamic_cast<LoadingBar*>(model)) {
        // Slicing and insets come before the load so the reloaded image keeps the model's insets.
        setScale9Enabled(m->_scale9Enabled);
        setCapInsets(m->_capInsets);
        loadTexture(m->_textureFile, m->_type);
        setPercent(m->_percent);
        setDirection(m->_direction);
    }
}

}  // namespace ui
}  // namespace cocos2d
