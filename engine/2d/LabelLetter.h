// One letter of a Label as a sprite scripts can move, scale, rotate or hide. It never draws
// itself: it writes its transform into its glyph's quad in the label's batch, which the label
// draws with the rest of the text.
#pragma once

#include "2d/Sprite.h"

namespace cocos2d {

class Label;

class LabelLetter : public Sprite {
public:
    static LabelLetter* createWithTexture(Texture2D* texture, const Rect& rect, bool rotated = false);

    // Hides or shows the letter's quad; the node itself stays out of the visit.
    void setVisible(bool visible) override;
    bool isVisible() const override { return _letterVisible; }

    // The quad this letter drives: page and quad index in its label's batch (-1: none).
    void setAtlasIndex(int page, int quad) {
        _page = page;
        _quad = quad;
    }
    int getAtlasIndex() const { return _quad; }
    int getAtlasPage() const { return _page; }
    // Writes position, scale, rotation, skew and visibility into the label's quad.
    void updateTransform();

protected:
    LabelLetter() = default;
    bool initLetter(Texture2D* texture, const Rect& rect, bool rotated);

private:
    bool _letterVisible = true;
    int _page = 0;
    int _quad = -1;
};

}  // namespace cocos2d
