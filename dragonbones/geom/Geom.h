// Affine matrices, decomposed transforms and colour transforms shared by the data model and the runtime.
// Everything is float on purpose: the reference runtime works in float and its tick thresholds depend on it.
#pragma once

#include <cmath>
#include <cstring>

namespace dragonBones {

constexpr float DB_PI = 3.14159265358979323846f;
constexpr float DB_PI_D = DB_PI * 2.0f;
constexpr float DB_PI_H = DB_PI / 2.0f;
constexpr float DB_PI_Q = DB_PI / 4.0f;
constexpr float DEG_RAD = DB_PI / 180.0f;

// std::fmod for floats, to the bit, without the library call where the quotient is below 2^24 (the playhead and
// angles, every tick). There the double quotient is within 2^-29 of the true one while a true quotient that is
// not whole is 2^-24 or more from any whole number, so its floor is the true one; the remainder is a multiple of
// y's last bit below y, so the double arithmetic is exact. The library handles the rest (zero, infinities, NaN).
inline float floatMod(float x, float y) {
    const double ax = std::fabs(static_cast<double>(x)), ay = std::fabs(static_cast<double>(y));
    if (ax < ay) {
        return x;
    }
    if (!(ay > 0.0) || !(ax / ay < 16777216.0)) {
        return std::fmod(x, y);
    }
    const double r = ax - std::floor(ax / ay) * ay;
    return std::copysign(static_cast<float>(r), x);
}

// Maps an angle into [-pi, pi) the way the exporter's data expects.
inline float normalizeRadian(float value) {
    value = floatMod(value + DB_PI, DB_PI_D);
    value += value > 0.0f ? -DB_PI : DB_PI;
    return value;
}

struct Point {
    float x = 0.0f;
    float y = 0.0f;
};

struct Rectangle {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    void clear() { x = y = width = height = 0.0f; }
};

struct Matrix {
    float a = 1.0f, b = 0.0f, c = 0.0f, d = 1.0f, tx = 0.0f, ty = 0.0f;

    void identity() {
        a = d = 1.0f;
        b = c = tx = ty = 0.0f;
    }

    // this = this followed by value (value is the parent space).
    void concat(const Matrix& v) {
        const float na = a * v.a + b * v.c;
        const float nb = a * v.b + b * v.d;
        const float nc = c * v.a + d * v.c;
        const float nd = c * v.b + d * v.d;
        const float ntx = v.a * tx + v.c * ty + v.tx;
        const float nty = v.b * tx + v.d * ty + v.ty;
        a = na;
        b = nb;
        c = nc;
        d = nd;
        tx = ntx;
        ty = nty;
    }

    void invert() {
        const float n = a * d - b * c;
        if (n == 0.0f) {
            a = b = c = d = 1.0f;
            tx = -tx;
            ty = -ty;
            return;
        }
        const float ia = d / n, ib = -b / n, ic = -c / n, id = a / n;
        const float itx = -(ia * tx + ic * ty);
        const float ity = -(ib * tx + id * ty);
        a = ia;
        b = ib;
        c = ic;
        d = id;
        tx = itx;
        ty = ity;
    }

    void transformPoint(float x, float y, Point& out, bool delta = false) const {
        out.x = a * x + c * y;
        out.y = b * x + d * y;
        if (!delta) {
            out.x += tx;
            out.y += ty;
        }
    }
};

struct Transform {
    float x = 0.0f, y = 0.0f, skew = 0.0f, rotation = 0.0f, scaleX = 1.0f, scaleY = 1.0f;

    void identity() {
        x = y = skew = rotation = 0.0f;
        scaleX = scaleY = 1.0f;
    }

    Transform& add(const Transform& v) {
        x += v.x;
        y += v.y;
        skew += v.skew;
        rotation += v.rotation;
        scaleX *= v.scaleX;
        scaleY *= v.scaleY;
        return *this;
    }

    // The unscaled matrix terms of a rotation and skew: the part of toMatrix that needs sine and cosine.
    struct Turn {
        float a, b, c, d;
    };
    static Turn turnOf(float rotation, float skew) {
        Turn t;
        if (rotation == 0.0f) {
            t.a = 1.0f;
            t.b = 0.0f;
        } else {
            t.a = std::cos(rotation);
            t.b = std::sin(rotation);
        }
        if (skew == 0.0f) {
            t.c = -t.b;
            t.d = t.a;
        } else {
            t.c = -std::sin(skew + rotation);
            t.d = std::cos(skew + rotation);
        }
        return t;
    }

    void toMatrix(Matrix& m) const { toMatrix(m, turnOf(rotation, skew)); }

    // toMatrix with this transform's turn already known.
    void toMatrix(Matrix& m, const Turn& t) const {
        m.a = t.a;
        m.b = t.b;
        m.c = t.c;
        m.d = t.d;
        if (scaleX != 1.0f) {
            m.a *= scaleX;
            m.b *= scaleX;
        }
        if (scaleY != 1.0f) {
            m.c *= scaleY;
            m.d *= scaleY;
        }
        m.tx = x;
        m.ty = y;
    }

    // Decomposition keeps the previous sign of the scales so that a flip stays a flip.
    void fromMatrix(const Matrix& m) {
        const float sx = scaleX, sy = scaleY;
        x = m.tx;
        y = m.ty;
        rotation = std::atan(m.b / m.a);
        float skewX = std::atan(-m.c / m.d);
        scaleX = (rotation > -DB_PI_Q && rotation < DB_PI_Q) ? m.a / std::cos(rotation) : m.b / std::sin(rotation);
        scaleY = (skewX > -DB_PI_Q && skewX < DB_PI_Q) ? m.d / std::cos(skewX) : -m.c / std::sin(skewX);
        if (sx >= 0.0f && scaleX < 0.0f) {
            scaleX = -scaleX;
            rotation = rotation - DB_PI;
        }
        if (sy >= 0.0f && scaleY < 0.0f) {
            scaleY = -scaleY;
            skewX = skewX - DB_PI;
        }
        skew = skewX - rotation;
    }
};

// Equal to the bit (a changed sign of zero or a NaN counts as it is).
inline bool sameBits(const Transform& a, const Transform& b) { return std::memcmp(&a, &b, sizeof(Transform)) == 0; }

struct ColorTransform {
    float alphaMultiplier = 1.0f, redMultiplier = 1.0f, greenMultiplier = 1.0f, blueMultiplier = 1.0f;
    int alphaOffset = 0, redOffset = 0, greenOffset = 0, blueOffset = 0;

    void identity() { *this = ColorTransform(); }
    bool operator==(const ColorTransform& o) const {
        return alphaMultiplier == o.alphaMultiplier && redMultiplier == o.redMultiplier &&
               greenMultiplier == o.greenMultiplier && blueMultiplier == o.blueMultiplier &&
               alphaOffset == o.alphaOffset && redOffset == o.redOffset && greenOffset == o.greenOffset &&
               blueOffset == o.blueOffset;
    }
    bool operator!=(const ColorTransform& o) const { return !(*this == o); }
};

}  // namespace dragonBones
