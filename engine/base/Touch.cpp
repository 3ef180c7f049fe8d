// View-to-scene conversion of touch points.
#include "base/Touch.h"

#include "base/Director.h"

namespace cocos2d {

// Scene y is the window height minus view y; without a Director the height is 0 and y is only
// negated.
Vec2 flipViewY(const Vec2& point) {
    Director* director = Director::peekInstance();
    const float height = director ? director->getWinSize().height : 0.0f;
    return Vec2(point.x, height - point.y);
}

Vec2 Touch::getLocation() const { return flipViewY(_point); }

Vec2 Touch::getPreviousLocation() const { return flipViewY(_prevPoint); }

Vec2 Touch::getStartLocation() const { return flipViewY(_startPoint); }

Vec2 Touch::getDelta() const { return getLocation() - getPreviousLocation(); }

void Touch::setTouchInfo(int id, float x, float y) {
    _id = id;
    _prevPoint = _point;
    _point = Vec2(x, y);
    // On the first call start and previous both equal the point, so the first getDelta is zero.
    if (!_startPointCaptured) {
        _startPoint = _point;
        _prevPoint = _point;
        _startPointCaptured = true;
    }
}

}  // namespace cocos2d
