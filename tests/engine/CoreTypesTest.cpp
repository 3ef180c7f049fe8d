// Value types, Data ownership, log lines and string formatting.
#include <cstdlib>
#include <cstring>

#include "EngineTestKit.h"

namespace enginetest {
namespace {

TEST(MatTest, BuildersComposeAndInvert) {
    // The matrices apply right to left. (1,1) scales to (2,3), the 90° turn makes it (-3,2), and
    // the translation gives (7,22).
    const Mat4 t = Mat4::translation(10, 20) * Mat4::rotationZ(degreesToRadians(90)) * Mat4::scaling(2, 3);
    const Vec2 p = t.transformPoint(Vec2(1, 1));
    EXPECT_NEAR(p.x, 10 - 3, 1e-4);
    EXPECT_NEAR(p.y, 20 + 2, 1e-4);

    Mat4 inv;
    // The inverse must undo t both as a matrix product and on the transformed point.
    ASSERT_TRUE(t.inverse(&inv));
    EXPECT_TRUE((t * inv).equals(Mat4::IDENTITY, 1e-5f));
    const Vec2 back = inv.transformPoint(p);
    EXPECT_NEAR(back.x, 1, 1e-4);
    EXPECT_NEAR(back.y, 1, 1e-4);

    Mat4 untouched = Mat4::IDENTITY;
    // A singular matrix has no inverse. inverse returns false and leaves its output unchanged.
    EXPECT_FALSE(Mat4::ZERO.inverse(&untouched));
    EXPECT_TRUE(untouched.isIdentity());
}

TEST(MatTest, RowMajorConstructorStoresColumnMajor) {
    // Arguments are given row by row, so the last column (5, 6, 7) lands in m[12], m[13] and
    // m[14].
    const Mat4 m(1, 0, 0, 5, 0, 1, 0, 6, 0, 0, 1, 7, 0, 0, 0, 1);
    EXPECT_EQ(m.m[12], 5);
    EXPECT_EQ(m.m[13], 6);
    EXPECT_EQ(m.m[14], 7);
    EXPECT_EQ(m, Mat4::translation(5, 6, 7));
}

TEST(RectTest, ContainsAndIntersectsIncludeEdges) {
    const Rect r(0, 0, 10, 10);
    struct Case {
        Vec2 p;
        bool inside;
    } cases[] = {{{0, 0}, true}, {{10, 10}, true}, {{5, 5}, true}, {{-0.1f, 5}, false}, {{5, 10.1f}, false}};
    for (const auto& c : cases) EXPECT_EQ(r.containsPoint(c.p), c.inside) << c.p.x << "," << c.p.y;
    // Rects that touch only at the corner (10,10) intersect. A 0.5 gap does not.
    EXPECT_TRUE(r.intersectsRect(Rect(10, 10, 5, 5)));
    EXPECT_FALSE(r.intersectsRect(Rect(10.5f, 0, 5, 5)));
    // x spans -5 to 10 and y spans 0 to 22, giving width 15 and height 22.
    EXPECT_EQ(r.unionWithRect(Rect(-5, 2, 1, 20)), Rect(-5, 0, 15, 22));
}

TEST(ColorTest, ConversionsRoundTrip) {
    const Color4F f(Color4B(255, 128, 0, 64));
    EXPECT_NEAR(f.g, 128 / 255.0f, 1e-6);
    EXPECT_EQ(Color4B(f), Color4B(255, 128, 0, 64));
    // Out-of-range floats clamp to 255 and 0, and 0.5 × 255 = 127.5 rounds up to 128.
    EXPECT_EQ(Color3B(Color4F(2.0f, -1.0f, 0.5f, 1.0f)), Color3B(255, 0, 128));
}

TEST(DataTest, CopyMoveAndOwnership) {
    const unsigned char bytes[] = {1, 2, 3, 4};
    Data a;
    EXPECT_TRUE(a.isNull());
    a.copy(bytes, 4);
    ASSERT_EQ(a.getSize(), 4);
    Data b(a);
    // The copy owns a separate buffer holding equal bytes. The moved-from Data ends up null.
    EXPECT_NE(a.getBytes(), b.getBytes());
    EXPECT_TRUE(a == b);
    Data c(std::move(b));
    EXPECT_TRUE(b.isNull());
    EXPECT_EQ(c.getBytes()[3], 4);

    a.copy(a.getBytes() + 1, 2);  // copying from its own buffer
    ASSERT_EQ(a.getSize(), 2);
    // The overlapping source leaves a holding the old bytes 2 and 3.
    EXPECT_EQ(a.getBytes()[0], 2);

    auto* raw = static_cast<unsigned char*>(std::malloc(3));
    std::memcpy(raw, "xyz", 3);
    // fastSet adopts the malloc'd buffer as it is. takeBuffer hands back that same pointer and
    // size and leaves a null, so freeing it falls to the caller.
    a.fastSet(raw, 3);
    EXPECT_EQ(a.toString(), "xyz");
    ssize_t size = 0;
    unsigned char* taken = a.takeBuffer(&size);
    EXPECT_EQ(taken, raw);
    EXPECT_EQ(size, 3);
    EXPECT_TRUE(a.isNull());
    std::free(taken);

    // A null source leaves the Data null with size 0, whatever size is passed.
    a.copy(nullptr, 10);
    EXPECT_TRUE(a.isNull());
    EXPECT_EQ(a.getSize(), 0);
}

TEST(LogTest, SinkSeesEachLineWithoutItsNewline) {
    std::vector<std::string> lines;
    LogSink previous = setLogSink([&lines](const std::string& line) { lines.push_back(line); });
    setLogToConsole(false);
    // A 3000-character line must reach the sink whole.
    const std::string longText(3000, 'x');
    log("value %d and %s", 42, "text");
    log("%s", longText.c_str());
    setLogToConsole(true);
    setLogSink(previous);
    // This line is logged after the previous sink is restored, so the count stays at two.
    log("not seen by the test sink");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "value 42 and text");
    EXPECT_EQ(lines[1], longText);
}

TEST(StringUtilsTest, FormatsAnyLength) {
    // Width 5, zero-padded, one decimal: 3.14159 becomes 003.1, and the empty %s adds nothing.
    EXPECT_EQ(StringUtils::format("%05.1f|%s", 3.14159, ""), "003.1|");
    const std::string big(1000, 'a');
    EXPECT_EQ(StringUtils::format("<%s>", big.c_str()), "<" + big + ">");
    EXPECT_EQ(StringUtils::toString(12), "12");
    // Consecutive separators yield an empty field between them.
    EXPECT_EQ(StringUtils::split("a,,b", ','), (std::vector<std::string>{"a", "", "b"}));
}

}  // namespace
}  // namespace enginetest
