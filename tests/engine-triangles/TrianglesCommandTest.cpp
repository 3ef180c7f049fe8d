// TrianglesCommand: what it keeps, which arrays it refuses to draw, its place in the global z order
// (headless, no GL), and real pixels under X: texture times colour, blending, indices and transform.
#include "GLWindowTest.h"
#include "TrianglesTestKit.h"

#include <string>
#include <vector>

#include "2d/Sprite.h"
#include "renderer/CustomCommand.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TrianglesCommand.h"

using namespace cocos2d;

namespace {

// A quad of two triangles, 64 x 48 points from the origin, the whole texture on it.
struct Quad : trianglestest::TriangleArrays {
    // Vertex 0 at the origin takes texture coordinate (0,1), and vertex 3 at (64,48) takes (1,0),
    // so v runs opposite to y. Indices 0,1,2 and 2,1,3 split the quad along the diagonal from
    // (64,0) to (0,48).
    Quad() : TriangleArrays{{0, 0, 64, 0, 0, 48, 64, 48}, {0, 1, 1, 1, 0, 0, 1, 0}, {0, 1, 2, 2, 1, 3}} {}
};

TEST(TrianglesCommandTest, KeepsWhatItWasGiven) {
    Texture2D texture;
    const Quad quad;
    Mat4 mv;
    // Setting only the x translation makes the stored model-view distinguishable from identity.
    mv.m[12] = 5;
    TrianglesCommand command;
    EXPECT_EQ(command.getType(), RenderCommand::Type::TRIANGLES_COMMAND);
    // A command that has never been initialised is not drawable.
    EXPECT_FALSE(command.isDrawable());
    command.init(3.5f, &texture, BlendFunc::ALPHA_NON_PREMULTIPLIED, quad.triangles(), Color4B(1, 2, 3, 4), mv, 0);
    EXPECT_FLOAT_EQ(command.getGlobalOrder(), 3.5f);
    EXPECT_EQ(command.getTexture(), &texture);
    EXPECT_EQ(command.getBlendType(), BlendFunc::ALPHA_NON_PREMULTIPLIED);
    EXPECT_EQ(command.getColor(), Color4B(1, 2, 3, 4));
    // Four vertices come from the eight position floats, and six indices from the two triangles.
    EXPECT_EQ(command.getVertexCount(), 4u);
    EXPECT_EQ(command.getIndexCount(), 6u);
    // The command keeps the caller's pointer rather than a copy, so the arrays must outlive it.
    EXPECT_EQ(command.getTriangles().positions, quad.positions.data());
    EXPECT_FLOAT_EQ(command.getModelView().m[12], 5.0f);
    EXPECT_TRUE(command.isDrawable());
}

TEST(TrianglesCommandTest, RefusesArraysThatWouldBeReadOutOfBounds) {
    struct Case {
        const char* name;
        void (*spoil)(TrianglesCommand::Triangles&);
    };
    // This array is static because the case lambdas capture nothing, which lets them convert to
    // plain function pointers. With four vertices (0 to 3), index 4 names a vertex that does not
    // exist.
    static const unsigned short pastTheEnd[] = {0, 1, 4};
    const Case cases[] = {
        {"no positions", [](TrianglesCommand::Triangles& t) { t.positions = nullptr; }},
        {"no texture coordinates", [](TrianglesCommand::Triangles& t) { t.texCoords = nullptr; }},
        {"no indices", [](TrianglesCommand::Triangles& t) { t.indices = nullptr; }},
        {"no vertices", [](TrianglesCommand::Triangles& t) { t.vertexCount = 0; }},
        {"no triangles", [](TrianglesCommand::Triangles& t) { t.indexCount = 0; }},
        {"an incomplete triangle", [](TrianglesCommand::Triangles& t) { t.indexCount = 5; }},
        {"an index past the last vertex",
         [](TrianglesCommand::Triangles& t) {
             t.indices = pastTheEnd;
             t.indexCount = 3;
         }},
        {"fewer vertices than the indices name", [](TrianglesCommand::Triangles& t) { t.vertexCount = 3; }},
    };
    const Quad quad;
    Texture2D texture;
    for (const Case& c : cases) {
        // Each case starts from the valid quad and spoils one field. Five indices are not a whole
        // number of triangles, and three vertices leave index 3 of the second triangle without a
        // vertex.
        TrianglesCommand::Triangles triangles = quad.triangles();
        c.spoil(triangles);
        TrianglesCommand command;
        command.init(0, &texture, BlendFunc::ALPHA_PREMULTIPLIED, triangles, Color4B::WHITE, Mat4(), 0);
        EXPECT_FALSE(command.isDrawable()) << c.name;
        command.execute(true);  // skipped before any GL call: no context exists here
    }
}

using trianglestest::RecordingTriangles;

TEST(TrianglesCommandTest, RunsInGlobalZOrderAmongOtherCommandsWithoutGL) {
    std::vector<std::string> ran;
    const Quad quad;
    Texture2D texture;
    Renderer renderer;
    RecordingTriangles front(&ran, "front"), back(&ran, "back");
    // Global orders 2, 0 and -1 are queued as front, middle, back. The queue keeps that insertion
    // order, but render runs the commands from the lowest order up.
    front.init(2, &texture, BlendFunc::ALPHA_PREMULTIPLIED, quad.triangles(), Color4B::WHITE, Mat4(), 0);
    back.init(-1, &texture, BlendFunc::ALPHA_PREMULTIPLIED, quad.triangles(), Color4B::WHITE, Mat4(), 0);
    CustomCommand middle;
    middle.init(0);
    // The custom command's func stands in for a non-triangle command in the same queue.
    middle.func = [&ran] { ran.push_back("middle"); };
    renderer.addCommand(&front);
    renderer.addCommand(&middle);
    renderer.addCommand(&back);
    ASSERT_EQ(renderer.getQueuedCommands().size(), 3u);
    EXPECT_EQ(renderer.getQueuedCommands()[0], &front);
    renderer.render();
    EXPECT_EQ(ran, (std::vector<std::string>{"back", "middle", "front"}));
    // Rendering empties the queue. The two triangle commands share texture and blend, yet they
    // count as separate batches, three in all.
    EXPECT_EQ(renderer.getQueuedCommandCount(), 0u);
    EXPECT_EQ(renderer.getDrawnBatches(), 3u);
}

// Triangles drawn into a real window under X and read back.
class TrianglesGLTest : public trianglestest::GLWindowTest {
protected:
    void SetUp() override {
        GLWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // A 1 × 1 white texture makes texture times colour equal the vertex colour, so the
        // expected pixels follow from the command colours alone.
        const unsigned char white[4] = {255, 255, 255, 255};
        _texture = new Texture2D();
        ASSERT_TRUE(_texture->initWithData(white, 4, Texture2D::PixelFormat::RGBA8888, 1, 1, Size(1, 1)));
        // A zero name would mean no GL texture was created.
        ASSERT_NE(_texture->getName(), 0u);
    }
    void TearDown() override {
        CC_SAFE_RELEASE_NULL(_texture);
        GLWindowTest::TearDown();
    }
    Color4B drawAndRead(TrianglesCommand& command, int x, int y) {
        // Every read draws a full frame from the clear, so the pixel reflects this command alone.
        drawFrame([&command](Renderer* renderer) { renderer->addCommand(&command); });
        return readPixel(x, y);
    }

    Texture2D* _texture = nullptr;
};

// Alpha is not compared. A tolerance of 2 absorbs rounding in blending.
void expectNear(const Color4B& actual, const Color4B& expected, const std::string& what) {
    EXPECT_NEAR(actual.r, expected.r, 2) << what;
    EXPECT_NEAR(actual.g, expected.g, 2) << what;
    EXPECT_NEAR(actual.b, expected.b, 2) << what;
}

TEST_F(TrianglesGLTest, DrawsTheIndexedTrianglesInTheirColour) {
    const Color4B blue(0, 0, 255, 255);
    // Half-opacity worked example: green at alpha 128 over the blue clear gives green 255 ×
    // 128/255 = 128 and blue 255 × 127/255 = 127, hence (0, 128, 127).
    struct Case {
        const char* name;
        Color4B color;
        BlendFunc blend;
        float tx, ty;  // model-view translation
        int inX, inY;  // a pixel inside the drawn triangle
        Color4B inside;
        int outX, outY;  // a pixel the triangle does not cover
    };
    // Only the first triangle (bottom left half of the quad) is indexed.
    const Case cases[] = {
        {"texture times colour", Color4B(255, 0, 0, 255), BlendFunc::DISABLE, 0, 0, 8, 8, Color4B(255, 0, 0, 255), 56,
         40},
        {"half opacity over the clear colour", Color4B(0, 255, 0, 128), BlendFunc::ALPHA_NON_PREMULTIPLIED, 0, 0, 8, 8,
         Color4B(0, 128, 127, 255), 56, 40},
        {"moved by the model-view", Color4B(255, 255, 255, 255), BlendFunc::ALPHA_PREMULTIPLIED, 32, 24, 40, 28,
         Color4B(255, 255, 255, 255), 8, 8},
    };
    Quad quad;
    // The drawn triangle has corners (0,0), (64,0) and (0,48) and covers points where x/64 + y/48
    // < 1. The point (8,8) gives 0.29 and lies inside; (56,40) gives 1.71 and lies outside. Moved
    // by (32,24), the point (40,28) gives 8/64 + 4/48 = 0.21 and lies inside, while (8,8) falls
    // left of the moved triangle.
    quad.indices = {0, 1, 2};
    for (const Case& c : cases) {
        Mat4 mv;
        // m[12] and m[13] are the x and y translation.
        mv.m[12] = c.tx;
        mv.m[13] = c.ty;
        // A fresh command for each case, initialised with that case's blend, colour and
        // translation.
        TrianglesCommand command;
        command.init(0, _texture, c.blend, quad.triangles(), c.color, mv, 0);
        expectNear(drawAndRead(command, c.inX, c.inY), c.inside, std::string(c.name) + ": inside");
        expectNear(drawAndRead(command, c.outX, c.outY), blue, std::string(c.name) + ": outside");
    }
}

}  // namespace
