// Merged drawing: which consecutive triangle commands the renderer draws together (headless, where the
// plan and the draw count are the same as with GL), and a small scene under X whose pixels must be the
// same merged as drawn one command at a time.
#include "GLWindowTest.h"
#include "TrianglesTestKit.h"

#include <memory>
#include <string>
#include <vector>

#include "2d/ClippingRectangleNode.h"
#include "2d/Sprite.h"
#include "renderer/CustomCommand.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TrianglesCommand.h"

using namespace cocos2d;

namespace {

// Triangles of n vertices whose only triangle uses the first three.
struct Geometry : trianglestest::TriangleArrays {
    explicit Geometry(unsigned n)
        : TriangleArrays{std::vector<float>(n * 2, 1.0f), std::vector<float>(n * 2, 0.5f), {0, 1, 2}} {}
};

TEST(BatchPlanTest, ConsecutiveCommandsOfOneMaterialMergeAndAnythingElseEndsTheRun) {
    // Each letter is a command, queued in this order, with global z 0 unless a digit follows it:
    // a = texture A, premultiplied blend; b = texture B; n = texture A, straight-alpha blend;
    // p = texture A under a perspective model-view; x = texture A with an incomplete triangle (draws nothing);
    // c = a custom command; L = texture A with 40000 vertices; m = texture A with 30000 vertices.
    struct Case {
        const char* name;
        const char* commands;
        unsigned merged;  // draws with merging on
        const char* ran;  // the order the commands get their turn, when not the queue order
    };
    const Case cases[] = {
        {"one texture and blend", "aaaa", 1, nullptr},
        {"another texture in the middle", "aabaa", 3, nullptr},
        {"another blend in the middle", "aanaa", 3, nullptr},
        {"a custom command in the middle", "aacaa", 3, nullptr},
        {"a perspective model-view is drawn on its own", "aapaa", 3, nullptr},
        {"a command that draws nothing keeps the run", "aaxaa", 1, nullptr},
        {"runs follow the global z order, not the queue", "a0b1a0b1", 2, "a0a2b1b3"},
        {"60000 vertices fit in one run", "mm", 1, nullptr},
        {"a run holds at most 65536 vertices", "aLL", 2, nullptr},
        {"runs of other textures alternate", "ababa", 5, nullptr},
        {"nothing queued", "", 0, nullptr},
    };
    Texture2D textureA, textureB;
    const Geometry small(3), large(40000), medium(30000);
    Mat4 perspective;
    perspective.m[11] = -1.0f;
    for (const Case& c : cases) {
        std::vector<std::string> queued, ran;
        std::vector<std::unique_ptr<RenderCommand>> commands;
        const std::string text = c.commands;
        for (size_t i = 0; i < text.size(); ++i) {
            const char kind = text[i];
            if (kind >= '0' && kind <= '9') continue;
            const float z =
                i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '9' ? float(text[i + 1] - '0') : 0.0f;
            const std::string name = std::string(1, kind) + std::to_string(commands.size());
            queued.push_back(name);
            if (kind == 'c') {
                auto custom = std::make_unique<CustomCommand>();
                custom->init(z);
                custom->func = [&ran, name] { ran.push_back(name); };
                commands.push_back(std::move(custom));
                continue;
            }
            auto triangles = std::make_unique<trianglestest::RecordingTriangles>(&ran, name);
            TrianglesCommand::Triangles t = (kind == 'L' ? large : kind == 'm' ? medium : small).triangles();
            if (kind == 'x') t.indexCount = 2;
            const BlendFunc blend = kind == 'n' ? BlendFunc::ALPHA_NON_PREMULTIPLIED : BlendFunc::ALPHA_PREMULTIPLIED;
            triangles->init(z, kind == 'b' ? &textureB : &textureA, blend, t, Color4B::WHITE,
                            kind == 'p' ? perspective : Mat4(), 0);
            commands.push_back(std::move(triangles));
        }
        std::string expectedOrder;
        for (const std::string& name : queued) expectedOrder += name;
        if (c.ran != nullptr) expectedOrder = c.ran;
        for (const bool batching : {true, false}) {
            Renderer renderer;
            renderer.setBatching(batching);
            for (auto& command : commands) renderer.addCommand(command.get());
            ran.clear();
            renderer.render();
            std::string order;
            for (const std::string& name : ran) order += name;
            // Unmerged, every command is a draw of its own.
            EXPECT_EQ(renderer.getDrawnBatches(), batching ? c.merged : commands.size())
                << c.name << (batching ? "" : ", merging off");
            EXPECT_EQ(order, expectedOrder) << c.name << (batching ? "" : ", merging off");
        }
    }
}

TEST(BatchPlanTest, TheDrawCountCoversTheFrameSinceClear) {
    Texture2D texture;
    const Geometry small(3);
    TrianglesCommand first, second;
    first.init(0, &texture, BlendFunc::ALPHA_PREMULTIPLIED, small.triangles(), Color4B::WHITE, Mat4(), 0);
    second.init(0, &texture, BlendFunc::ALPHA_PREMULTIPLIED, small.triangles(), Color4B::WHITE, Mat4(), 0);
    Renderer renderer;
    renderer.addCommand(&first);
    renderer.render();
    // A second render() of the same frame (the Director's notification node, say) cannot merge with the first.
    renderer.addCommand(&second);
    renderer.render();
    EXPECT_EQ(renderer.getDrawnBatches(), 2u);
    renderer.clear();
    EXPECT_EQ(renderer.getDrawnBatches(), 0u);
}

// A row of sprites of one texture with a sprite of another texture in the middle, and a clip around two of
// them, drawn into a real window under X.
class BatchSceneGLTest : public trianglestest::GLWindowTest {
protected:
    void SetUp() override {
        GLWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        _red = solidTexture(200, 40, 40);
        _green = solidTexture(40, 200, 40);
        _root = Node::create();
        _root->retain();
        // position, opacity, tint; sprites of the 2 x 2 textures scaled to 16 x 16, overlapping their neighbours
        addSprite(_root, _red, 12, 12, 255, Color3B::WHITE);
        addSprite(_root, _red, 20, 16, 160, Color3B::WHITE);
        addSprite(_root, _green, 28, 20, 200, Color3B::WHITE);
        addSprite(_root, _red, 36, 24, 160, Color3B(255, 128, 0));
        addSprite(_root, _red, 44, 28, 255, Color3B::WHITE);
        ClippingRectangleNode* clip = ClippingRectangleNode::create(Rect(32, 0, 16, 20));
        _root->addChild(clip);
        addSprite(clip, _red, 40, 12, 200, Color3B::WHITE);
        addSprite(clip, _red, 50, 8, 255, Color3B::WHITE);
        addSprite(_root, _red, 56, 36, 128, Color3B(0, 0, 255));
    }
    void TearDown() override {
        CC_SAFE_RELEASE_NULL(_root);
        CC_SAFE_RELEASE_NULL(_red);
        CC_SAFE_RELEASE_NULL(_green);
        Director::getInstance()->getRenderer()->setBatching(true);
        GLWindowTest::TearDown();
    }

    static Texture2D* solidTexture(unsigned char r, unsigned char g, unsigned char b) {
        const unsigned char pixels[16] = {r, g, b, 255, r, g, b, 255, r, g, b, 255, r, g, b, 255};
        auto* texture = new Texture2D();
        EXPECT_TRUE(texture->initWithData(pixels, sizeof pixels, Texture2D::PixelFormat::RGBA8888, 2, 2, Size(2, 2)));
        return texture;
    }
    static void addSprite(Node* parent, Texture2D* texture, float x, float y, GLubyte opacity, const Color3B& tint) {
        Sprite* sprite = Sprite::createWithTexture(texture);
        sprite->setScale(8);
        sprite->setPosition(Vec2(x, y));
        sprite->setOpacity(opacity);
        sprite->setColor(tint);
        parent->addChild(sprite);
    }

    // The whole frame, and the draws it took.
    std::vector<unsigned char> drawScene(bool batching, unsigned* draws) {
        cocos2d::Renderer* renderer = Director::getInstance()->getRenderer();
        renderer->setBatching(batching);
        drawFrame([this](cocos2d::Renderer* r) { _root->visit(r, Mat4::IDENTITY, 0); });
        *draws = renderer->getDrawnBatches();
        std::vector<unsigned char> pixels(kWidth * kHeight * 4);
        EXPECT_TRUE(renderer->readPixels(0, 0, kWidth, kHeight, pixels.data()));
        return pixels;
    }

    Texture2D* _red = nullptr;
    Texture2D* _green = nullptr;
    Node* _root = nullptr;
};

TEST_F(BatchSceneGLTest, MergedDrawingGivesTheSamePixelsInFewerDraws) {
    unsigned mergedDraws = 0, ownDraws = 0;
    const std::vector<unsigned char> merged = drawScene(true, &mergedDraws);
    const Color4B middle = readPixel(24, 14), clippedAway = readPixel(54, 8);
    const std::vector<unsigned char> own = drawScene(false, &ownDraws);
    // red red | green | red red | clip | red red | end of clip | red
    EXPECT_EQ(mergedDraws, 7u);
    EXPECT_EQ(ownDraws, 10u);
    EXPECT_GT(paintedPixels(), 1000);
    EXPECT_GT(middle.g, 150) << "the green sprite lies over its red neighbours";
    EXPECT_EQ(clippedAway, Color4B(0, 0, 255, 255)) << "the clip hides the part of the sprite outside it";
    size_t differing = 0;
    for (size_t i = 0; i < merged.size(); ++i) differing += merged[i] != own[i];
    EXPECT_EQ(differing, 0u);
}

}  // namespace
