// Letters write into their label's quads instead of drawing, so a script can animate single
// characters while the text still draws as one batch per page.
#include "2d/LabelLetter.h"

#include "2d/Label.h"

namespace cocos2d {

LabelLetter* LabelLetter::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated) {
    auto* letter = new LabelLetter();
    if (!letter->initLetter(texture, rect, rotated)) {
        delete letter;
        return nullptr;
    }
    letter->autorelease();
    return letter;
}

bool LabelLetter::initLetter(Texture2D* texture, const Rect& rect, bool rotated) {
    if (!initWithTexture(texture, rect, rotated)) return false;
    Node::setVisible(false);  // never visited, never drawn on its own
    return true;
}

void LabelLetter::setVisible(bool visible) { _letterVisible = visible; }

void LabelLetter::updateTransform() {
    auto* label = dynamic_cast<Label*>(_parent);
    if (label == nullptr || _quad < 0) return;
    Label::Batch* batch = label->batchOf(_page);
    if (batch == nullptr || static_cast<size_t>(_quad) >= batch->hidden.size()) return;
    const Mat4& toLabel = getNodeToParentTransform();
    const float w = _rect.size.width, h = _rect.size.height;
    const Vec2 corners[4] = {toLabel.transformPoint(Vec2(0, 0)), toLabel.transformPoint(Vec2(w, 0)),
                             toLabel.transformPoint(Vec2(0, h)), toLabel.transformPoint(Vec2(w, h))};
    float* dst = &batch->positions[static_cast<size_t>(_quad) * 8];
    for (int i = 0; i < 4; ++i) {
        dst[i * 2] = corners[i].x;
        dst[i * 2 + 1] = corners[i].y;
    }
    batch->hidden[static_cast<size_t>(_quad)] = _letterVisible ? 0 : 1;
    // The letter's own colour and opacity tint its quad's four corners.
    const Color3B& color = getColor();
    unsigned char* tint = &batch->tints[static_cast<size_t>(_quad) * 16];
    for (int i = 0; i < 4; ++i) {
        tint[i * 4] = color.r;
        tint[i * 4 + 1] = color.g;
        tint[i * 4 + 2] = color.b;
        tint[i * 4 + 3] = getOpacity();
    }
}

}  // namespace cocos2d
