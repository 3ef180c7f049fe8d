// One finger (or the mouse's left button) from press to release. Points are kept as the view
// reports them (origin top-left, design-resolution points) and turned into the scene's
// coordinates (origin bottom-left) on request.
#pragma once

#include "base/Ref.h"
#include "base/Types.h"

namespace cocos2d {

// Flips a point's y about the design height: view coordinates (origin top-left) to scene
// coordinates (origin bottom-left) and back.
Vec2 flipViewY(const Vec2& point);

class Touch : public Ref {
public:
    Touch() = default;

    // Scene coordinates: origin bottom-left, design-resolution points.
    Vec2 getLocation() const;
    Vec2 getPreviousLocation() const;
    Vec2 getStartLocation() const;
    // Current location minus the previous one, in scene coordinates.
    Vec2 getDelta() const;
    // View coordinates: origin top-left, design-resolution points.
    Vec2 getLocationInView() const { return _point; }
    Vec2 getPreviousLocationInView() const { return _prevPoint; }
    Vec2 getStartLocationInView() const { return _startPoint; }

    // Moves the touch to (x, y) in view coordinates; the first call also fixes the start point.
    void setTouchInfo(int id, float x, float y);
    int getId() const { return _id; }

private:
    int _id = 0;
    bool _startPointCaptured = false;
    Vec2 _startPoint;
    Vec2 _point;
    Vec2 _prevPoint;
};

}  // namespace cocos2d
