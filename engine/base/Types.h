// Plain value types shared by the whole engine: points, sizes, rectangles, colours, blend factors
// and the 4x4 matrix used for node transforms (column-major, as GL expects it).
#pragma once

#include <cmath>
#include <cstdint>

namespace cocos2d {

// Multiplies by pi/180: 180 degrees gives about 3.14159.
inline float degreesToRadians(float deg) { return deg * 0.01745329252f; }
// The inverse factor, 180/pi.
inline float radiansToDegrees(float rad) { return rad * 57.29577951f; }
// A value below lo gives lo and above hi gives hi; a NaN fails both comparisons and comes back
// unchanged.
inline float clampf(float value, float lo, float hi) { return value < lo ? lo : (value > hi ? hi : value); }
// Absolute tolerance, not scaled by magnitude: 1000.0f and 1000.001f differ by about 0.001 and
// compare unequal under the default 1e-5.
inline bool fuzzyEqual(float a, float b, float eps = 1e-5f) { return std::fabs(a - b) <= eps; }

#define CC_DEGREES_TO_RADIANS(__ANGLE__) (cocos2d::degreesToRadians(__ANGLE__))
#define CC_RADIANS_TO_DEGREES(__ANGLE__) (cocos2d::radiansToDegrees(__ANGLE__))

// A plain two-float value with component-wise arithmetic; == is exact, while equals() allows an
// absolute tolerance per component.
class Vec2 {
public:
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vec2() = default;
    constexpr Vec2(float xx, float yy) : x(xx), y(yy) {}

    void set(float xx, float yy) {
        x = xx;
        y = yy;
    }
    void setZero() { x = y = 0.0f; }
    // Exact test, so a vector of length 1e-20 is not zero.
    bool isZero() const { return x == 0.0f && y == 0.0f; }
    float length() const { return std::sqrt(x * x + y * y); }
    // Skips the square root; ordering by lengthSquared matches ordering by length.
    float lengthSquared() const { return x * x + y * y; }
    // Euclidean distance: (0,0) to (3,4) gives 5.
    float distance(const Vec2& v) const { return (*this - v).length(); }
    float dot(const Vec2& v) const { return x * v.x + y * v.y; }
    void normalize();
    // Normalizes a copy, leaving this untouched; a zero vector comes back as zero.
    Vec2 getNormalized() const {
        Vec2 v(*this);
        v.normalize();
        return v;
    }
    bool equals(const Vec2& v, float eps = 1e-5f) const { return fuzzyEqual(x, v.x, eps) && fuzzyEqual(y, v.y, eps); }

    Vec2 operator+(const Vec2& v) const { return {x + v.x, y + v.y}; }
    Vec2 operator-(const Vec2& v) const { return {x - v.x, y - v.y}; }
    Vec2 operator-() const { return {-x, -y}; }
    Vec2 operator*(float s) const { return {x * s, y * s}; }
    Vec2 operator/(float s) const { return {x / s, y / s}; }
    Vec2& operator+=(const Vec2& v) {
        x += v.x;
        y += v.y;
        return *this;
    }
    Vec2& operator-=(const Vec2& v) {
        x -= v.x;
        y -= v.y;
        return *this;
    }
    Vec2& operator*=(float s) {
        x *= s;
        y *= s;
        return *this;
    }
    bool operator==(const Vec2& v) const { return x == v.x && y == v.y; }
    bool operator!=(const Vec2& v) const { return !(*this == v); }

    static const Vec2 ZERO;
    static const Vec2 ONE;
    static const Vec2 ANCHOR_MIDDLE;
    static const Vec2 ANCHOR_BOTTOM_LEFT;
    static const Vec2 ANCHOR_TOP_RIGHT;
};
// Lets the scalar stand on the left, as in 2 * v.
inline Vec2 operator*(float s, const Vec2& v) { return v * s; }

using Point = Vec2;

// Three floats with only add, subtract and exact equality; Mat4 writes transformed points into it.
class Vec3 {
public:
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Vec3() = default;
    constexpr Vec3(float xx, float yy, float zz) : x(xx), y(yy), z(zz) {}
    Vec3 operator+(const Vec3& v) const { return {x + v.x, y + v.y, z + v.z}; }
    Vec3 operator-(const Vec3& v) const { return {x - v.x, y - v.y, z - v.z}; }
    bool operator==(const Vec3& v) const { return x == v.x && y == v.y && z == v.z; }
};

// Width and height with no sign check; the conversions to and from Vec2 are explicit, so a size
// never becomes a point without a cast.
class Size {
public:
    float width = 0.0f;
    float height = 0.0f;

    constexpr Size() = default;
    constexpr Size(float w, float h) : width(w), height(h) {}
    explicit Size(const Vec2& v) : width(v.x), height(v.y) {}
    explicit operator Vec2() const { return {width, height}; }

    void setSize(float w, float h) {
        width = w;
        height = h;
    }
    bool equals(const Size& s, float eps = 1e-5f) const {
        return fuzzyEqual(width, s.width, eps) && fuzzyEqual(height, s.height, eps);
    }
    Size operator+(const Size& s) const { return {width + s.width, height + s.height}; }
    Size operator-(const Size& s) const { return {width - s.width, height - s.height}; }
    // Scales both dimensions: (4, 2) * 0.5 gives (2, 1).
    Size operator*(float a) const { return {width * a, height * a}; }
    Size operator/(float a) const { return {width / a, height / a}; }
    bool operator==(const Size& s) const { return width == s.width && height == s.height; }
    bool operator!=(const Size& s) const { return !(*this == s); }

    static const Size ZERO;
};

// An origin at the minimum corner plus a size; the max edges are origin plus size, so a negative
// width puts getMaxX below getMinX.
class Rect {
public:
    Vec2 origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(float x, float y, float w, float h) : origin(x, y), size(w, h) {}
    constexpr Rect(const Vec2& pos, const Size& dimension) : origin(pos), size(dimension) {}

    void setRect(float x, float y, float w, float h) {
        origin.set(x, y);
        size.setSize(w, h);
    }
    float getMinX() const { return origin.x; }
    // Half the width past the origin: (10, 0, 4, 2) gives 12.
    float getMidX() const { return origin.x + size.width / 2.0f; }
    float getMaxX() const { return origin.x + size.width; }
    float getMinY() const { return origin.y; }
    float getMidY() const { return origin.y + size.height / 2.0f; }
    float getMaxY() const { return origin.y + size.height; }
    // Tolerant comparison of origin and size, unlike the exact operator==.
    bool equals(const Rect& r) const { return origin.equals(r.origin) && size.equals(r.size); }
    // Edges count as inside, as the stock engine has it.
    bool containsPoint(const Vec2& p) const {
        // (0,0,1,1) contains (1,1) as well as (0.5,0.5).
        return p.x >= getMinX() && p.x <= getMaxX() && p.y >= getMinY() && p.y <= getMaxY();
    }
    bool intersectsRect(const Rect& r) const {
        // Only a strict gap separates two rects, so (0,0,1,1) and (1,0,1,1), which share the edge
        // x = 1, count as intersecting.
        return !(getMaxX() < r.getMinX() || r.getMaxX() < getMinX() || getMaxY() < r.getMinY() ||
                 r.getMaxY() < getMinY());
    }
    Rect unionWithRect(const Rect& r) const;
    bool operator==(const Rect& r) const { return origin == r.origin && size == r.size; }
    bool operator!=(const Rect& r) const { return !(*this == r); }

    static const Rect ZERO;
};

struct Color4B;
struct Color4F;

// 8-bit RGB without alpha; conversions from the other colour types are explicit, and those from
// Color4F clamp and round.
struct Color3B {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;

    constexpr Color3B() = default;
    constexpr Color3B(uint8_t rr, uint8_t gg, uint8_t bb) : r(rr), g(gg), b(bb) {}
    explicit Color3B(const Color4B& c);
    explicit Color3B(const Color4F& c);
    bool operator==(const Color3B& c) const { return r == c.r && g == c.g && b == c.b; }
    bool operator!=(const Color3B& c) const { return !(*this == c); }

    static const Color3B WHITE, BLACK, RED, GREEN, BLUE, YELLOW, MAGENTA, ORANGE, GRAY;
};

// 8-bit RGBA; a default-constructed value is transparent black, since a starts at 0.
struct Color4B {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 0;

    constexpr Color4B() = default;
    constexpr Color4B(uint8_t rr, uint8_t gg, uint8_t bb, uint8_t aa) : r(rr), g(gg), b(bb), a(aa) {}
    // Alpha defaults to 255, fully opaque.
    explicit Color4B(const Color3B& c, uint8_t aa = 255) : r(c.r), g(c.g), b(c.b), a(aa) {}
    explicit Color4B(const Color4F& c);
    bool operator==(const Color4B& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
    bool operator!=(const Color4B& c) const { return !(*this == c); }

    static const Color4B WHITE, BLACK, RED, GREEN, BLUE;
};

// Float channels, in 0..1 when converted from bytes; values outside that range are kept here and
// clamped only on conversion to bytes.
struct Color4F {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;

    constexpr Color4F() = default;
    constexpr Color4F(float rr, float gg, float bb, float aa) : r(rr), g(gg), b(bb), a(aa) {}
    // Each byte is divided by 255: 255 gives 1.0, 128 about 0.502.
    explicit Color4F(const Color3B& c, float aa = 1.0f) : r(c.r / 255.0f), g(c.g / 255.0f), b(c.b / 255.0f), a(aa) {}
    explicit Color4F(const Color4B& c) : r(c.r / 255.0f), g(c.g / 255.0f), b(c.b / 255.0f), a(c.a / 255.0f) {}
    // Exact float comparison, so values reached by different arithmetic may compare unequal.
    bool operator==(const Color4F& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
    bool operator!=(const Color4F& c) const { return !(*this == c); }

    static const Color4F WHITE, BLACK, RED, GREEN, BLUE;
};

// GL blend factors (GLenum values).
struct BlendFunc {
    // The source and destination factors in glBlendFunc order; the constants are brace-initialised
    // as {src, dst}.
    unsigned int src;
    unsigned int dst;

    static const BlendFunc DISABLE;
    static const BlendFunc ALPHA_PREMULTIPLIED;
    static const BlendFunc ALPHA_NON_PREMULTIPLIED;
    bool operator==(const BlendFunc& o) const { return src == o.src && dst == o.dst; }
};

// 4x4 matrix stored column-major: m[12], m[13], m[14] hold the translation.
class Mat4 {
public:
    // Element (row r, column c) sits at m[c*4 + r], so each four consecutive floats form one
    // column and the array goes to GL as it is.
    float m[16];

    Mat4();  // identity
    // Arguments in row-major reading order, like the stock engine's constructor.
    Mat4(float m11, float m12, float m13, float m14, float m21, float m22, float m23, float m24, float m31, float m32,
         float m33, float m34, float m41, float m42, float m43, float m44);

    // The create functions overwrite dst completely; translation, scaling and rotationZ return the
    // same matrices by value.
    static void createTranslation(float x, float y, float z, Mat4* dst);
    static void createScale(float x, float y, float z, Mat4* dst);
    // Counter-clockwise about +Z, in radians.
    static void createRotationZ(float angle, Mat4* dst);
    // z defaults to 0 for translation and 1 for scaling, so 2D callers get no change in depth.
    static Mat4 translation(float x, float y, float z = 0.0f);
    static Mat4 scaling(float x, float y, float z = 1.0f);
    static Mat4 rotationZ(float angle);
    static void multiply(const Mat4& a, const Mat4& b, Mat4* dst);

    void setIdentity();
    bool isIdentity() const;
    // Post-multiplies: this becomes this × mat, so mat acts on points first.
    void multiply(const Mat4& mat) { multiply(*this, mat, this); }
    // Composes in the local frame: after rotateZ(pi/2), translate(1,0,0) moves points along the
    // rotated x axis, which is world +y.
    void translate(float x, float y, float z) { multiply(translation(x, y, z)); }
    void scale(float x, float y, float z) { multiply(scaling(x, y, z)); }
    void rotateZ(float angle) { multiply(rotationZ(angle)); }
    // False (and dst untouched) when the matrix is singular.
    bool inverse(Mat4* dst) const;
    Mat4 getInversed() const;
    // Inverts in place; on a singular matrix it returns false and leaves the matrix unchanged.
    bool invert();

    // The point is both source and destination; this works because transformVector takes the
    // coordinates by value before writing dst.
    void transformPoint(Vec3* point) const { transformPoint(*point, point); }
    void transformPoint(const Vec3& point, Vec3* dst) const;
    Vec2 transformPoint(const Vec2& point) const;
    void transformVector(float x, float y, float z, float w, Vec3* dst) const;
    bool equals(const Mat4& o, float eps = 1e-5f) const;

    // Returns this × mat without changing either operand; *= stores the same product in this.
    Mat4 operator*(const Mat4& mat) const {
        Mat4 r;
        multiply(*this, mat, &r);
        return r;
    }
    Mat4& operator*=(const Mat4& mat) {
        multiply(mat);
        return *this;
    }
    bool operator==(const Mat4& o) const;
    bool operator!=(const Mat4& o) const { return !(*this == o); }

    // IDENTITY equals what the default constructor produces, and isIdentity compares against it
    // bit for bit.
    static const Mat4 IDENTITY;
    static const Mat4 ZERO;
};

// The bounding box of a rectangle after an affine transform.
Rect RectApplyTransform(const Rect& rect, const Mat4& transform);

}  // namespace cocos2d
