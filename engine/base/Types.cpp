// Constants and the non-trivial arithmetic of the value types.
#include "base/Types.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstring>

namespace cocos2d {

const Vec2 Vec2::ZERO(0.0f, 0.0f);
const Vec2 Vec2::ONE(1.0f, 1.0f);
const Vec2 Vec2::ANCHOR_MIDDLE(0.5f, 0.5f);
const Vec2 Vec2::ANCHOR_BOTTOM_LEFT(0.0f, 0.0f);
const Vec2 Vec2::ANCHOR_TOP_RIGHT(1.0f, 1.0f);
const Size Size::ZERO(0.0f, 0.0f);
const Rect Rect::ZERO(0.0f, 0.0f, 0.0f, 0.0f);

const Color3B Color3B::WHITE(255, 255, 255);
const Color3B Color3B::BLACK(0, 0, 0);
const Color3B Color3B::RED(255, 0, 0);
const Color3B Color3B::GREEN(0, 255, 0);
const Color3B Color3B::BLUE(0, 0, 255);
const Color3B Color3B::YELLOW(255, 255, 0);
const Color3B Color3B::MAGENTA(255, 0, 255);
const Color3B Color3B::ORANGE(255, 127, 0);
const Color3B Color3B::GRAY(166, 166, 166);
const Color4B Color4B::WHITE(255, 255, 255, 255);
const Color4B Color4B::BLACK(0, 0, 0, 255);
const Color4B Color4B::RED(255, 0, 0, 255);
const Color4B Color4B::GREEN(0, 255, 0, 255);
const Color4B Color4B::BLUE(0, 0, 255, 255);
const Color4F Color4F::WHITE(1.0f, 1.0f, 1.0f, 1.0f);
const Color4F Color4F::BLACK(0.0f, 0.0f, 0.0f, 1.0f);
const Color4F Color4F::RED(1.0f, 0.0f, 0.0f, 1.0f);
const Color4F Color4F::GREEN(0.0f, 1.0f, 0.0f, 1.0f);
const Color4F Color4F::BLUE(0.0f, 0.0f, 1.0f, 1.0f);
const BlendFunc BlendFunc::DISABLE = {GL_ONE, GL_ZERO};
const BlendFunc BlendFunc::ALPHA_PREMULTIPLIED = {GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
const BlendFunc BlendFunc::ALPHA_NON_PREMULTIPLIED = {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};

namespace {
// Clamps to [0,1] and adds 0.5 before truncating, so it rounds: 0.5 gives 127.5 + 0.5 = 128, and
// -1 or 2 give 0 or 255.
uint8_t toByte(float v) { return static_cast<uint8_t>(clampf(v, 0.0f, 1.0f) * 255.0f + 0.5f); }
}  // namespace

// Alpha is dropped; the float conversions below round through toByte.
Color3B::Color3B(const Color4B& c) : r(c.r), g(c.g), b(c.b) {}
Color3B::Color3B(const Color4F& c) : r(toByte(c.r)), g(toByte(c.g)), b(toByte(c.b)) {}
Color4B::Color4B(const Color4F& c) : r(toByte(c.r)), g(toByte(c.g)), b(toByte(c.b)), a(toByte(c.a)) {}

void Vec2::normalize() {
    float n = lengthSquared();
    // A vector already of unit length, or so near zero that dividing would be meaningless, is left
    // as it is, so a zero vector stays zero.
    if (n == 1.0f || n < 2e-37f) return;
    n = 1.0f / std::sqrt(n);
    x *= n;
    y *= n;
}

// Takes the smaller min edges and larger max edges: (0,0,1,1) with (2,2,1,1) gives (0,0,3,3).
Rect Rect::unionWithRect(const Rect& r) const {
    float minX = std::min(getMinX(), r.getMinX());
    float minY = std::min(getMinY(), r.getMinY());
    float maxX = std::max(getMaxX(), r.getMaxX());
    float maxY = std::max(getMaxY(), r.getMaxY());
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

const Mat4 Mat4::IDENTITY;
const Mat4 Mat4::ZERO(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);

Mat4::Mat4() { setIdentity(); }

Mat4::Mat4(float m11, float m12, float m13, float m14, float m21, float m22, float m23, float m24, float m31, float m32,
           float m33, float m34, float m41, float m42, float m43, float m44) {
    // Arguments arrive in row-major reading order and the loop transposes them into column-major
    // storage, so m14 (row 1, column 4) lands in m[12], the x translation.
    const float rows[16] = {m11, m12, m13, m14, m21, m22, m23, m24, m31, m32, m33, m34, m41, m42, m43, m44};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m[c * 4 + r] = rows[r * 4 + c];
}

void Mat4::setIdentity() {
    std::memset(m, 0, sizeof(m));
    // Diagonal indices 0, 5, 10 and 15 are the same in row- and column-major order.
    m[0] = m[5] = m[10] = m[15] = 1.0f;
}

// Bit-for-bit comparison through operator==, so a matrix that is identity only up to rounding is
// not reported as identity.
bool Mat4::isIdentity() const { return *this == IDENTITY; }

void Mat4::createTranslation(float x, float y, float z, Mat4* dst) {
    // dst is reset to identity first, so its old contents are never combined with the translation.
    dst->setIdentity();
    dst->m[12] = x;
    dst->m[13] = y;
    dst->m[14] = z;
}

void Mat4::createScale(float x, float y, float z, Mat4* dst) {
    dst->setIdentity();
    dst->m[0] = x;
    dst->m[5] = y;
    dst->m[10] = z;
}

void Mat4::createRotationZ(float angle, Mat4* dst) {
    dst->setIdentity();
    const float c = std::cos(angle), s = std::sin(angle);
    // With c and s placed so, transformVector maps (x, y) to (x·c − y·s, x·s + y·c): a quarter
    // turn sends (1,0) to (0,1).
    dst->m[0] = c;
    dst->m[1] = s;
    dst->m[4] = -s;
    dst->m[5] = c;
}

Mat4 Mat4::translation(float x, float y, float z) {
    Mat4 r;
    createTranslation(x, y, z, &r);
    return r;
}
Mat4 Mat4::scaling(float x, float y, float z) {
    Mat4 r;
    createScale(x, y, z, &r);
    return r;
}
Mat4 Mat4::rotationZ(float angle) {
    Mat4 r;
    createRotationZ(angle, &r);
    return r;
}

void Mat4::multiply(const Mat4& a, const Mat4& b, Mat4* dst) {
    // Sums go to a local array first so dst may be a or b itself, as member multiply passes this;
    // writing in place would read entries already overwritten.
    float out[16];
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            float sum = 0.0f;
            // out = a × b with a on the left, element (r,c) = Σ a(r,k)·b(k,c); transforming a
            // point by the result applies b first, then a.
            for (int k = 0; k < 4; ++k) sum += a.m[k * 4 + r] * b.m[c * 4 + k];
            out[c * 4 + r] = sum;
        }
    std::memcpy(dst->m, out, sizeof(out));
}

bool Mat4::inverse(Mat4* dst) const {
    // Cofactor expansion via 2x2 sub-determinants.
    const float* a = m;
    // a0..a5 pair entries of the first two columns and b0..b5 those of the last two, so det is a
    // sum of six products of one 2x2 from each pair.
    float a0 = a[0] * a[5] - a[1] * a[4];
    float a1 = a[0] * a[6] - a[2] * a[4];
    float a2 = a[0] * a[7] - a[3] * a[4];
    float a3 = a[1] * a[6] - a[2] * a[5];
    float a4 = a[1] * a[7] - a[3] * a[5];
    float a5 = a[2] * a[7] - a[3] * a[6];
    float b0 = a[8] * a[13] - a[9] * a[12];
    float b1 = a[8] * a[14] - a[10] * a[12];
    float b2 = a[8] * a[15] - a[11] * a[12];
    float b3 = a[9] * a[14] - a[10] * a[13];
    float b4 = a[9] * a[15] - a[11] * a[13];
    float b5 = a[10] * a[15] - a[11] * a[14];
    float det = a0 * b5 - a1 * b4 + a2 * b3 + a3 * b2 - a4 * b1 + a5 * b0;
    if (std::fabs(det) <= 2e-37f) return false;
    // The adjugate is built in a local array and written only at the end, so dst may be this, as
    // invert passes it.
    float inv[16] = {a[5] * b5 - a[6] * b4 + a[7] * b3,     -a[1] * b5 + a[2] * b4 - a[3] * b3,
                     a[13] * a5 - a[14] * a4 + a[15] * a3,  -a[9] * a5 + a[10] * a4 - a[11] * a3,
                     -a[4] * b5 + a[6] * b2 - a[7] * b1,    a[0] * b5 - a[2] * b2 + a[3] * b1,
                     -a[12] * a5 + a[14] * a2 - a[15] * a1, a[8] * a5 - a[10] * a2 + a[11] * a1,
                     a[4] * b4 - a[5] * b2 + a[7] * b0,     -a[0] * b4 + a[1] * b2 - a[3] * b0,
                     a[12] * a4 - a[13] * a2 + a[15] * a0,  -a[8] * a4 + a[9] * a2 - a[11] * a0,
                     -a[4] * b3 + a[5] * b1 - a[6] * b0,    a[0] * b3 - a[1] * b1 + a[2] * b0,
                     -a[12] * a3 + a[13] * a1 - a[14] * a0, a[8] * a3 - a[9] * a1 + a[10] * a0};
    const float invDet = 1.0f / det;
    for (int i = 0; i < 16; ++i) dst->m[i] = inv[i] * invDet;
    return true;
}

// On a singular matrix invert returns false without writing, so the copy comes back unchanged
// rather than zeroed.
Mat4 Mat4::getInversed() const {
    Mat4 r(*this);
    r.invert();
    return r;
}

bool Mat4::invert() { return inverse(this); }

void Mat4::transformVector(float x, float y, float z, float w, Vec3* dst) const {
    // The fourth output row is not computed, so w is only an input: 1 applies the translation, 0
    // ignores it, and no perspective divide happens.
    dst->x = x * m[0] + y * m[4] + z * m[8] + w * m[12];
    dst->y = x * m[1] + y * m[5] + z * m[9] + w * m[13];
    dst->z = x * m[2] + y * m[6] + z * m[10] + w * m[14];
}

void Mat4::transformPoint(const Vec3& point, Vec3* dst) const { transformVector(point.x, point.y, point.z, 1.0f, dst); }

Vec2 Mat4::transformPoint(const Vec2& point) const {
    Vec3 out;
    transformVector(point.x, point.y, 0.0f, 1.0f, &out);
    // z goes in as 0 and the z of the result is discarded.
    return {out.x, out.y};
}

bool Mat4::equals(const Mat4& o, float eps) const {
    // Absolute tolerance per element, unlike operator==, which is exact.
    for (int i = 0; i < 16; ++i)
        if (!fuzzyEqual(m[i], o.m[i], eps)) return false;
    return true;
}

// memcmp compares bit patterns, so 0.0f and -0.0f differ here.
bool Mat4::operator==(const Mat4& o) const { return std::memcmp(m, o.m, sizeof(m)) == 0; }

Rect RectApplyTransform(const Rect& rect, const Mat4& transform) {
    // All four corners are transformed because a rotation can move any of them to an extreme:
    // (0,0,2,1) turned a quarter counter-clockwise has corners (0,0), (0,2), (-1,0), (-1,2),
    // giving the box (-1,0,1,2).
    const Vec2 corners[4] = {transform.transformPoint(Vec2(rect.getMinX(), rect.getMinY())),
                             transform.transformPoint(Vec2(rect.getMaxX(), rect.getMinY())),
                             transform.transformPoint(Vec2(rect.getMinX(), rect.getMaxY())),
                             transform.transformPoint(Vec2(rect.getMaxX(), rect.getMaxY()))};
    float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const Vec2& p : corners) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

}  // namespace cocos2d
