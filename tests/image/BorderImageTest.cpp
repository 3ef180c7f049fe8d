// BorderImage: packing, the union and painting rules, the texture handed over, and the Lua class.
#include "BorderImage.h"

#include <random>

#include "ImageTestKit.h"
#include "LuaFixture.h"
#include "mytolua_bindings/lua_BorderImage.h"
#include "renderer/Texture2D.h"

using namespace cocos2d;
using image_test::TempDir;
using Bytes = std::vector<unsigned char>;

namespace {

// RGBA data whose first byte of each pixel is the given value.
Bytes rgbaOf(const Bytes& values) {
    Bytes rgba(values.size() * 4, 77);
    for (size_t i = 0; i < values.size(); ++i) rgba[i * 4] = values[i];
    return rgba;
}

Bytes literals() {
    Bytes v;
    for (int i = 1; i <= 254; ++i) v.push_back(static_cast<unsigned char>(i));
    return v;
}

// What paint_pieces must give for one piece's tokens: each pixel painted by accumulate_pixel.
void paintOneByOne(const Bytes& tokens, const Rect& rect, const Rect& area, unsigned char* cells) {
    const long long pw = static_cast<long long>(rect.size.width);
    const long long top = static_cast<long long>(rect.origin.y + rect.size.height);
    long long i = 0;
    for (size_t t = 0; t < tokens.size(); ++t) {
        const unsigned char v = tokens[t];
        const bool run = v == 0 || v == 255;
        if (run && t + 1 == tokens.size()) break;  // a run without its count ends the stream
        const int count = run ? tokens[++t] : 1;
        for (int c = 0; c < count; ++c, ++i)
            accumulate_pixel(cells, area, rect.origin.x + static_cast<float>(i % pw), static_cast<float>(top - i / pw),
                             v);
    }
}

PieceImage pieceOf(const Bytes& tokens, const Rect& rect) {
    PieceImage piece;
    piece.packed.reset(new unsigned char[tokens.size()]);
    std::copy(tokens.begin(), tokens.end(), piece.packed.get());
    piece.packedLength = static_cast<int>(tokens.size());
    piece.rect = rect;
    return piece;
}

}  // namespace

TEST(BorderImagePack, Tokens) {
    struct Case {
        const char* name;
        Bytes values;
        Bytes packed;
    } cases[] = {
        {"300 zeros", Bytes(300, 0), {0, 255, 0, 45}},
        {"7 0 0 255", {7, 0, 0, 255}, {7, 0, 2, 255, 1}},
        {"256 of 255", Bytes(256, 255), {255, 255, 255, 1}},
        {"literals 1..254", literals(), literals()},
        {"run closed by a literal", {0, 0, 9, 0}, {0, 2, 9, 0, 1}},
        {"255 run then 0 run", {255, 0}, {255, 1, 0, 1}},
        {"nothing", {}, {}},
    };
    for (const Case& c : cases) {
        const Bytes rgba = rgbaOf(c.values);
        EXPECT_EQ(pack_piece_mask(rgba.data(), static_cast<long>(rgba.size())), c.packed) << c.name;
    }
}

// The packer steps four bytes at a time over whatever the buffer holds.
TEST(BorderImagePack, StepsFourBytesWhateverTheLength) {
    const Bytes one = {0};
    EXPECT_EQ(pack_piece_mask(one.data(), 1), (Bytes{0, 1})) << "a one-byte image needs two bytes";
    const Bytes five = {3, 9, 9, 9, 4};
    EXPECT_EQ(pack_piece_mask(five.data(), 5), (Bytes{3, 4}));
    EXPECT_TRUE(pack_piece_mask(nullptr, 0).empty());
}

// Each test gets a fresh BorderImage from the field initializer, and TearDown drops it with
// release, so a test that released it as well would release it twice.
class BorderImageTest : public ::testing::Test {
protected:
    // Writes a w x h mask file of the given values (red channel) and returns its path.
    std::string mask(const std::string& name, int w, int h, const Bytes& values) {
        const std::string path = dir.file(name + ".png");
        EXPECT_TRUE(image_test::writeMaskPng(path, w, h, values));
        return path;
    }
    std::string filled(const std::string& name, int w, int h, unsigned char v) {
        return mask(name, w, h, Bytes(static_cast<size_t>(w) * h, v));
    }
    // ASSERT_TRUE inside a void helper only leaves the helper, so the calling test keeps running
    // after a failed add and fails later on its own checks.
    void add(const std::string& path, int x, int y, int id) {
        ASSERT_TRUE(
            border->addPieceImage({PieceSetEntry{path, Vec2(static_cast<float>(x), static_cast<float>(y)), id}}));
    }
    // Fills area with the union rectangle of the listed pieces and returns the painted cells.
    Bytes compose(const std::vector<int>& ids, Rect* area) {
        Bytes cells;
        EXPECT_TRUE(border->composeMask(ids, area, &cells));
        return cells;
    }
    void TearDown() override { border->release(); }

    TempDir dir;
    BorderImage* border = new BorderImage();
};

// With no ids the callback is still called once before getTexture returns, with a 0 by 0 A8
// texture at (0, 0).
TEST_F(BorderImageTest, EmptyListGivesAZeroSizedA8TextureAtTheOrigin) {
    add(filled("a", 4, 2, 255), 5, 5, 1);
    Texture2D* got = nullptr;
    float gx = -1, gy = -1;
    int calls = 0;
    border->getTexture({}, [&](Texture2D* t, float x, float y) {
        got = t;
        gx = x;
        gy = y;
        ++calls;
    });
    EXPECT_EQ(calls, 1);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->getPixelFormat(), Texture2D::PixelFormat::A8);
    EXPECT_EQ(got->getPixelsWide(), 0);
    EXPECT_EQ(got->getPixelsHigh(), 0);
    EXPECT_EQ(gx, 0);
    EXPECT_EQ(gy, 0);
    EXPECT_EQ(got->getReferenceCount(), 1u) << "the receiver owns it";
    got->release();
    Rect area;
    // The cell buffer is (width + 1) by (height + 1), so even a 0 by 0 area gives one zero cell.
    EXPECT_EQ(compose({}, &area), Bytes(1, 0));
}

// Piece 1 is listed, so only piece 2, lying on the same spot, is painted. Its top is 0 + 2 = 2, so
// pixels 0 to 3 land on y = 2 at cells 8 to 11 (the stride is the area width, 4). Pixels 4 to 7
// land on y = 1 at cells 4 to 7, while row y = 0 and the three spare cells stay 0.
TEST_F(BorderImageTest, RowsLandFromTopPlusOneDownAndTheTopRowFallsInTheExtraRow) {
    add(filled("a", 4, 2, 10), 0, 0, 1);
    add(filled("b", 4, 2, 255), 0, 0, 2);
    Rect area;
    const Bytes cells = compose({1}, &area);
    EXPECT_EQ(area, Rect(0, 0, 4, 2));
    // 15 is (4 + 1) by (2 + 1).
    ASSERT_EQ(cells.size(), 15u);
    EXPECT_EQ(cells, (Bytes{0, 0, 0, 0, 255, 255, 255, 255, 255, 255, 255, 255, 0, 0, 0}));

    Texture2D* got = nullptr;
    border->getTexture({1}, [&](Texture2D* t, float, float) { got = t; });
    ASSERT_NE(got, nullptr);
    // The texture keeps the area's 4 by 2 size even though the cell buffer is larger.
    EXPECT_EQ(got->getPixelsWide(), 4);
    EXPECT_EQ(got->getPixelsHigh(), 2);
    EXPECT_EQ(got->getContentSize(), Size(4, 2));
    got->release();
}

// Only piece 1 is listed, so the area is its 4 by 4 rectangle; each one-row piece puts all its
// pixels on y = top = 1.
TEST_F(BorderImageTest, OverlapsSumAndCapAndListedPiecesAreNeverPainted) {
    add(filled("u", 4, 4, 255), 0, 0, 1);
    add(filled("c", 2, 1, 200), 0, 0, 2);
    add(filled("d", 2, 1, 200), 1, 0, 3);
    add(filled("e", 1, 1, 30), 3, 0, 4);
    add(filled("f", 1, 1, 30), 3, 0, 5);
    Rect area;
    Bytes cells = compose({1}, &area);
    // Everything lands on y = 1 (row stride 4).
    EXPECT_EQ(Bytes(cells.begin() + 4, cells.begin() + 8), (Bytes{200, 255, 200, 60}));
    EXPECT_EQ(std::count(cells.begin(), cells.end(), 0), static_cast<long>(cells.size()) - 4);

    // Listed pieces overlap each other but neither is painted.
    cells = compose({1, 2, 3, 4, 5}, &area);
    // With every piece listed there is nothing left to paint, so all cells stay 0 over the larger
    // union area.
    EXPECT_EQ(std::count(cells.begin(), cells.end(), 0), static_cast<long>(cells.size()));
}

// Piece 1 covers x 10 to 13 and y 10 to 12 in area terms. "below" has its top at 10, so its row of
// 50s lands on y = 10 at cells 0 to 3 and its 60s fall to y = 9, below the area. "above" starts at
// y = 14, "left" ends at x = 9, "right" starts at the exclusive edge x = 14, and "far" lies wholly
// outside, so none of them paints.
TEST_F(BorderImageTest, TouchingPiecesAreVisitedAndTheEdgeTestDecides) {
    add(filled("u", 4, 2, 1), 10, 10, 1);
    add(mask("below", 4, 2, {50, 50, 50, 50, 60, 60, 60, 60}), 10, 8, 2);
    add(filled("above", 4, 2, 70), 10, 12, 3);
    add(filled("left", 4, 2, 80), 6, 10, 4);
    add(filled("right", 4, 2, 90), 14, 10, 5);
    add(filled("far", 4, 2, 99), 30, 30, 6);
    Rect area;
    const Bytes cells = compose({1}, &area);
    EXPECT_EQ(area, Rect(10, 10, 4, 2));
    Bytes expected(15, 0);
    for (int i = 0; i < 4; ++i) expected[i] = 50;
    EXPECT_EQ(cells, expected);
}

TEST_F(BorderImageTest, FailedLoadsAreEmptyPiecesAndLaterIdsReplaceEarlierOnes) {
    // A file that does not load, and an empty path, still give a piece: no tokens and a zero-size
    // rect at the given position.
    ASSERT_TRUE(border->addPieceImage({{dir.file("missing.png"), Vec2(100, 100), 7}, {"", Vec2(1, 1), 8}}));
    const PieceImage* missing = border->getPiece(7);
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->packedLength, 0);
    EXPECT_EQ(missing->rect, Rect(100, 100, 0, 0));
    EXPECT_EQ(border->getPiece(8)->rect, Rect(1, 1, 0, 0));

    add(filled("a", 3, 1, 255), 2, 2, 1);
    Rect area;
    // The union starts from the first listed rectangle; piece 7's empty rect is replaced by piece
    // 1's, so (100, 100) does not stretch the area.
    compose({7, 1}, &area);
    EXPECT_EQ(area, Rect(2, 2, 3, 1)) << "a failed first piece is replaced by the next rectangle";
    compose({1, 1, 42}, &area);
    EXPECT_EQ(area, Rect(2, 2, 3, 1)) << "repeats and unknown ids change nothing";

    // Re-adding id 1 replaces its piece, so the count stays at three (ids 7, 8 and 1) and the rect
    // is the new 5 by 5 one.
    add(filled("b", 5, 5, 9), 0, 0, 1);
    EXPECT_EQ(border->getPieceCount(), 3u);
    EXPECT_EQ(border->getPiece(1)->rect, Rect(0, 0, 5, 5));
    // An empty set is refused.
    EXPECT_FALSE(border->addPieceImage({}));
}

// The area covers x 10 to 12 and y 20 to 22 with index (x - 10) + (y - 20) * 3, and cells holds 4
// by 3 bytes.
TEST(BorderImageAccumulate, EdgesAndCap) {
    const Rect area(10, 20, 3, 2);
    Bytes cells(12, 0);
    accumulate_pixel(cells.data(), area, 9, 20, 5);   // left of the area
    accumulate_pixel(cells.data(), area, 13, 20, 5);  // right edge is exclusive
    accumulate_pixel(cells.data(), area, 10, 19, 5);  // below
    accumulate_pixel(cells.data(), area, 10, 23, 5);  // above the top edge
    EXPECT_EQ(cells, Bytes(12, 0));
    accumulate_pixel(cells.data(), area, 12, 22, 100);  // top edge is inclusive: index 2 + 2 * 3
    // Three adds of 100 sum to 300 and are capped at 255.
    accumulate_pixel(cells.data(), area, 12, 22, 100);
    accumulate_pixel(cells.data(), area, 12, 22, 100);
    EXPECT_EQ(cells[8], 255);
    accumulate_pixel(cells.data(), area, 10, 20, 254);
    // 254 + 1 reaches the cap exactly.
    accumulate_pixel(cells.data(), area, 10, 20, 1);
    EXPECT_EQ(cells[0], 255);
    // Adding 0 leaves a cell unchanged.
    accumulate_pixel(cells.data(), area, 11, 20, 0);
    EXPECT_EQ(cells[1], 0);
}

// The same tokens painted with the piece wholly inside the area and with the area cutting its
// right column: a run that crosses rows, literals, pixels beyond the piece's own rows (painted
// below it while rows stay in the area) and a run that leaves the area at the bottom.
TEST(BorderImagePaint, InsideAndClippedPiecesFollowTheSameRules) {
    // The tokens decode as four 255s, a 100, two 0s, two 50s and then a run of 255 pixels. With
    // width 3 and top 2 the pixels land at (1,2), (2,2), (3,2), (1,1), (2,1), (3,1), (1,0), (2,0)
    // and (3,0). The long run carries on from y = -1 downward, out of every area, and the 0 pixels
    // paint nothing.
    const PieceImage piece = pieceOf({255, 4, 100, 0, 2, 50, 50, 255, 255}, Rect(1, 1, 3, 1));
    struct Case {
        Rect area;
        std::vector<std::pair<int, unsigned char>> painted;  // cell index, value; the rest stay 0
    } cases[] = {
        {Rect(0, 0, 6, 4),
         {{1 + 2 * 6, 255}, {2 + 2 * 6, 255}, {3 + 2 * 6, 255}, {1 + 6, 255}, {2 + 6, 100}, {2, 50}, {3, 50}}},
        {Rect(0, 0, 3, 4), {{1 + 2 * 3, 255}, {2 + 2 * 3, 255}, {1 + 3, 255}, {2 + 3, 100}, {2, 50}}},
        {Rect(0, 1, 6, 3), {{1 + 1 * 6, 255}, {2 + 1 * 6, 255}, {3 + 1 * 6, 255}, {1, 255}, {2, 100}}},
    };
    // In the second case the area is 3 wide, so x = 3 is past its exclusive right edge and the
    // pixels at (3,2) and (3,0) drop. In the third case the area starts at y = 1, so the y = 0 row
    // with the 50s drops and every index shifts down one row.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.area.size.width) + " x " + std::to_string(c.area.size.height));
        // Buffers are sized (width + 1) by (height + 1), matching what composeMask hands out.
        Bytes cells(static_cast<size_t>((c.area.size.width + 1) * (c.area.size.height + 1)), 0);
        paint_pieces({&piece}, c.area, cells.data());
        Bytes expected(cells.size(), 0);
        for (const auto& [index, value] : c.painted) expected[static_cast<size_t>(index)] = value;
        EXPECT_EQ(cells, expected);
    }
}

// Long token streams of every kind (groups of literals at any place in a row, runs of 0 and 255
// across rows, more pixels than the piece has) paint exactly what their pixels painted one by
// one with accumulate_pixel would, for areas holding the pieces and areas cutting them, a piece
// alone and several pieces painted together.
TEST(BorderImagePaint, TokenStreamsPaintTheirPixelsOneByOne) {
    // A fixed seed makes every round repeat identically, so a failure can be reproduced.
    std::mt19937 rng(11);
    const Rect areas[] = {Rect(0, 0, 40, 30), Rect(3, 2, 20, 9), Rect(9, 4, 7, 25), Rect(0, 12, 40, 18)};
    constexpr int kPieces = 5;
    for (int round = 0; round < 40; ++round) {
        std::vector<Bytes> streams(kPieces);
        std::vector<PieceImage> pieces;
        for (Bytes& tokens : streams) {
            while (tokens.size() < 300) {
                // Kinds 0 and 1 add a group of 1 to 20 literals, kind 2 a run of 0 and kind 3 a
                // run of 255, each run with a count from 0 to 39.
                const unsigned kind = rng() % 4;
                if (kind < 2) {
                    for (unsigned n = 1 + rng() % 20; n > 0; --n)
                        tokens.push_back(static_cast<unsigned char>(1 + rng() % 254));
                } else {
                    tokens.push_back(kind == 2 ? 0 : 255);
                    tokens.push_back(static_cast<unsigned char>(rng() % 40));
                }
            }
            // Rects are 5 to 16 wide and 6 to 13 high, placed at x 4 to 9 and y 3 to 8. A stream
            // of 300 or more tokens can therefore hold more pixels than its rect, and the extra
            // pixels run below it.
            pieces.push_back(
                pieceOf(tokens, Rect(static_cast<float>(4 + rng() % 6), static_cast<float>(3 + rng() % 6),
                                     static_cast<float>(5 + rng() % 12), static_cast<float>(6 + rng() % 8))));
        }
        // The first area holds every rect whole; the others start inside or above the rects and
        // cut some of them off.
        for (const Rect& area : areas) {
            const std::string where = "round " + std::to_string(round) + ", area " + std::to_string(area.origin.x) +
                                      "," + std::to_string(area.origin.y);
            const size_t size = static_cast<size_t>((area.size.width + 1) * (area.size.height + 1));
            Bytes together(size, 0);
            std::vector<const PieceImage*> all;
            for (size_t k = 0; k < pieces.size(); ++k) {
                SCOPED_TRACE(where + ", piece " + std::to_string(k));
                all.push_back(&pieces[k]);
                Bytes cells(size, 0), expected(size, 0);
                paint_pieces({&pieces[k]}, area, cells.data());
                paintOneByOne(streams[k], pieces[k].rect, area, expected.data());
                // together accumulates each piece's reference painting in turn, so the final check
                // asks whether painting the pieces in one call sums them the same way.
                paintOneByOne(streams[k], pieces[k].rect, area, together.data());
                // ASSERT ends the test at the first mismatch instead of repeating it for every
                // later round.
                ASSERT_EQ(cells, expected);
            }
            SCOPED_TRACE(where + ", all pieces");
            Bytes cells(size, 0);
            paint_pieces(all, area, cells.data());
            ASSERT_EQ(cells, together);
        }
    }
}

// A run marker as the stream's last byte has no count and ends the stream, also where it closes
// a group of literals and where a row has just been filled.
TEST(BorderImagePaint, RunWithoutItsCountEndsTheStream) {
    // Fifteen literals, 10 to 150, which is less than one row of the 20-wide piece.
    Bytes fifteen;
    for (int i = 1; i <= 15; ++i) fifteen.push_back(static_cast<unsigned char>(i * 10));
    const Bytes groupThenMarker = [&] {
        Bytes b = fifteen;
        b.push_back(255);
        return b;
    }();
    // A zero run of 3 before the group shifts where the group and the marker fall within the row.
    const Bytes longerGroupThenMarker = [&] {
        Bytes b = {0, 3};
        b.insert(b.end(), fifteen.begin(), fifteen.end());
        b.push_back(0);
        return b;
    }();
    // Twenty pixels of 255 fill exactly the piece's first row, then the literal 9 starts the next
    // row before the bare marker.
    const Bytes rowThenMarker = {255, 20, 9, 255};
    const Rect area(0, 0, 30, 20);
    for (const Bytes& tokens : {groupThenMarker, longerGroupThenMarker, rowThenMarker}) {
        const PieceImage piece = pieceOf(tokens, Rect(2, 3, 20, 4));
        // 31 by 21 is (30 + 1) by (20 + 1) for the area.
        Bytes cells(31 * 21, 0), expected(cells.size(), 0);
        paint_pieces({&piece}, area, cells.data());
        paintOneByOne(tokens, piece.rect, area, expected.data());
        EXPECT_EQ(cells, expected) << tokens.size() << " tokens";
    }
}

// Registers the BorderImage class on the Lua state and exposes the path of a 2 by 2 all-255 mask
// as the global MASK.
class BorderImageLuaTest : public LuaFixture {
protected:
    void SetUp() override {
        LuaFixture::SetUp();
        lua_register_BorderImage(L);
        ASSERT_TRUE(image_test::writeMaskPng(dir.file("m.png"), 2, 2, {255, 255, 255, 255}));
        lua_pushstring(L, dir.file("m.png").c_str());
        lua_setglobal(L, "MASK");
    }
    TempDir dir;
};

// getTexture is called twice; the second call passes a string instead of a function, and the
// script still runs to the end without an error.
TEST_F(BorderImageLuaTest, PiecesInTextureOut) {
    const int handlersBefore = liveHandlers();
    ASSERT_TRUE(run(R"(
        local b = BorderImage:new()
        selfBack = b:addPieceImage({{path = MASK, pos = {x = 0, y = 0}, id = 1},
                                    {path = MASK, pos = {x = 2.9, y = 0}, id = 2}}) == b
        b:getTexture({1, "skipped", 7.5}, function(tex, x, y)
            kind, w, h, fmt, ox, oy = tolua.type(tex), tex:getPixelsWide(), tex:getPixelsHigh(), tex:getPixelFormat(), x, y
            refs = tex:getReferenceCount()
            tex:release()
        end)
        typeName = tolua.type(b)
        b:getTexture({2}, "not a function")
        b:release()
    )"));
    // addPieceImage returns the object itself, so calls on it can be chained.
    EXPECT_TRUE(globalBool("selfBack"));
    EXPECT_EQ(globalString("kind"), "cc.Texture2D");
    // Only piece 1's 2 by 2 rect makes up the area; the string and 7.5 entries add nothing to it.
    EXPECT_EQ(globalNumber("w"), 2);
    EXPECT_EQ(globalNumber("h"), 2);
    // 5 is the numeric value of PixelFormat::A8.
    EXPECT_EQ(globalNumber("fmt"), 5);
    EXPECT_EQ(globalNumber("ox"), 0);
    EXPECT_EQ(globalNumber("oy"), 0);
    // Inside the callback the texture has a single reference, the one the script then releases.
    EXPECT_EQ(globalNumber("refs"), 1);
    EXPECT_EQ(globalString("typeName"), "BorderImage");
    EXPECT_EQ(liveHandlers(), handlersBefore) << "the handler is released after its one call";
}

// Each bad call must raise exactly the conversion message; new called with a dot has no self, so
// the argument count reads -1.
TEST_F(BorderImageLuaTest, ConversionErrors) {
    struct Case {
        const char* code;
        const char* error;
    } cases[] = {
        {"BorderImage.new()", "BorderImage has wrong number of arguments: -1, was expecting 0 \n"},
        {"BorderImage:new(1)", "BorderImage has wrong number of arguments: 1, was expecting 0 \n"},
        {"B:addPieceImage()", "BorderImage:addPieceImage has wrong number of arguments: 0, was expecting 1 \n"},
        {"B:addPieceImage(5)", "invalid arguments in function 'lua_BorderImage_addPieceImage'"},
        {"B:addPieceImage({{path = MASK, pos = {x = 'a', y = 0}, id = 1}})",
         "invalid arguments in function 'lua_BorderImage_addPieceImage'"},
        {"B:addPieceImage({{path = MASK, pos = {x = 0, y = 0}}})",
         "invalid arguments in function 'lua_BorderImage_addPieceImage'"},
        {"B:addPieceImage({{path = {}, pos = {x = 0, y = 0}, id = 3}})",
         "invalid arguments in function 'lua_BorderImage_addPieceImage'"},
        {"B:getTexture({1})", "BorderImage:getTexture has wrong number of arguments: 1, was expecting 2 \n"},
        {"B:getTexture(5, function() end)", "invalid arguments in function 'lua_BorderImage_getTexture'"},
    };
    // B is a global shared by every case below.
    ASSERT_TRUE(run("B = BorderImage:new()"));
    for (const Case& c : cases) EXPECT_EQ(runError(c.code), c.error) << c.code;
    // Values Lua cannot index raise Lua's own error.
    EXPECT_NE(runError("B:addPieceImage({5})").find("attempt to index"), std::string::npos);
    // A piece without pos fails the same way as a number entry.
    EXPECT_NE(runError("B:addPieceImage({{path = MASK, id = 1}})").find("attempt to index"), std::string::npos);
    // The empty list gives a 0-wide texture, so count ends at 1 only if the callback ran.
    ASSERT_TRUE(run("count = 0; B:getTexture({}, function(t) count = t:getPixelsWide() + 1; t:release() end)"));
    EXPECT_EQ(globalNumber("count"), 1) << "nothing was stored by the failed calls";
    ASSERT_TRUE(run("B:release(); B = nil"));
}

TEST_F(BorderImageLuaTest, PieceSetReaderLeavesTheStackAsFound) {
    PieceSet set;
    // The reader refuses an empty stack, a null state and, further down, a null output set.
    EXPECT_FALSE(lua_get_pieceSet(L, 1, &set, "t")) << "nothing on the stack";
    EXPECT_FALSE(lua_get_pieceSet(nullptr, 1, &set, "t"));
    // The number path 12 reads as "12", the id '9' as 9, x 3.7 as 3, and a missing path as the
    // empty string.
    ASSERT_TRUE(run("T = {{path = 12, pos = {x = 3.7, y = -2}, id = '9'}, {pos = {x = 0, y = 0}, id = 4}}"));
    lua_getglobal(L, "T");
    {
        // Both reads run inside the LuaStackBalance scope, including the failing one with a null
        // set.
        LuaStackBalance balance(L);
        ASSERT_TRUE(lua_get_pieceSet(L, -1, &set, "t"));
        EXPECT_FALSE(lua_get_pieceSet(L, 1, nullptr, "t"));
    }
    // Pops the table pushed by lua_getglobal.
    lua_pop(L, 1);
    ASSERT_EQ(set.size(), 2u);
    EXPECT_EQ(set[0].path, "12");
    EXPECT_EQ(set[0].pos, Vec2(3, -2));
    EXPECT_EQ(set[0].id, 9);
    EXPECT_EQ(set[1].path, "");
    EXPECT_EQ(set[1].id, 4);
}
