// floatMod stands in for std::fmod in the per-tick playhead and angle arithmetic: it must give the same bits.
#include "geom/Geom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

namespace {

// Copies the float's bits into an integer, so a comparison tells -0.0 from +0.0 and catches any
// last-bit difference.
uint32_t bitsOf(float v) {
    uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// A NaN result only needs NaN on both sides, since NaN bit patterns may differ. Every other result
// must match bit for bit, including the sign of a zero.
void expectSameAsLibrary(float x, float y) {
    const float expected = std::fmod(x, y), actual = dragonBones::floatMod(x, y);
    if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(actual)) << x << " mod " << y;
    } else {
        EXPECT_EQ(bitsOf(expected), bitsOf(actual))
            << std::hexfloat << x << " mod " << y << ": " << expected << " vs " << actual;
    }
}

TEST(FloatMod, EdgeCasesMatchTheLibrary) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const float denormal = std::numeric_limits<float>::denorm_min(), biggest = std::numeric_limits<float>::max();
    // Every ordered pair of these 23 values is checked, 529 in all. They cover zero and infinite
    // divisors, NaN, denormals, the largest float and values around 2^24, where 16777217.0f rounds
    // to 16777216.
    const float values[] = {0.0f,
                            -0.0f,
                            1.0f,
                            -1.0f,
                            1.25f,
                            -1.25f,
                            2.5f,
                            3.0f,
                            16777216.0f,
                            16777217.0f,
                            33554432.0f,
                            1e30f,
                            -1e30f,
                            denormal,
                            -denormal,
                            biggest,
                            inf,
                            -inf,
                            nan,
                            dragonBones::DB_PI,
                            dragonBones::DB_PI_D,
                            0.1f,
                            1e-30f};
    for (float x : values) {
        for (float y : values) {
            expectSameAsLibrary(x, y);
        }
    }
}

// Quotients near whole numbers and near the 2^24 limit are where a rounded division picks the wrong multiple.
TEST(FloatMod, RandomOperandsMatchTheLibrary) {
    // A fixed seed makes every run check the same operands; the loop stops early after 10
    // failures.
    std::mt19937 rng(1406);
    std::uniform_int_distribution<uint32_t> anyBits;
    std::uniform_int_distribution<int> exponent(-30, 30);
    std::uniform_real_distribution<float> mantissa(-2.0f, 2.0f);
    int failures = 0;
    for (int i = 0; i < 300000 && failures < 10; ++i) {
        // y has a magnitude below 2^31 and may be as small as a fraction of 2^-30; its sign is
        // random.
        const float y = std::ldexp(mantissa(rng), exponent(rng));
        float x = 0.0f;
        // Four shapes of x take turns. They are: a random value in y's range; y times an integer
        // below 2^24; one float step away from a multiple of y, upward or downward depending on
        // bit 3 of i; and any bit pattern, including NaN and infinities.
        switch (i % 4) {
            case 0:
                x = std::ldexp(mantissa(rng), exponent(rng));
                break;
            case 1:
                x = y * static_cast<float>(anyBits(rng) % 16777216u);
                break;
            case 2:
                x = std::nextafter(y * static_cast<float>(anyBits(rng) % 4096u), (i & 8) ? 1e38f : -1e38f);
                break;
            default: {
                const uint32_t b = anyBits(rng);
                std::memcpy(&x, &b, sizeof x);
            }
        }
        const float expected = std::fmod(x, y), actual = dragonBones::floatMod(x, y);
        // A pair passes when both results are NaN or when their bits are equal.
        if (!(std::isnan(expected) && std::isnan(actual)) && bitsOf(expected) != bitsOf(actual)) {
            ++failures;
            ADD_FAILURE() << std::hexfloat << x << " mod " << y << ": " << expected << " vs " << actual;
        }
    }
}

}  // namespace
