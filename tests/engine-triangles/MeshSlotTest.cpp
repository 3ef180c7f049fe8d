// Mesh slots of a built armature draw through triangle commands: one per shown mesh, carrying the
// slot's deformed geometry, its texture, colour and blend, and nothing for a hidden slot; under X they paint.
#include "GLWindowTest.h"

#include <algorithm>
#include <string>
#include <vector>

#include "cocos/CCFactory.h"
#include "cocos/CCSlot.h"

#include "2d/Sprite.h"
#include "renderer/TextureCache.h"
#include "renderer/TrianglesCommand.h"

using namespace dragonBones;
using cocos2d::Renderer;
using cocos2d::TrianglesCommand;

namespace {

// The "body" armature of the weighted-mesh sample, built and stepped a few frames.
class BodyArmature {
public:
    // Loads the skeleton and the atlas under the name "meshbody", then builds the "body" armature
    // from them. A failed ASSERT here returns from build alone, not from the calling test.
    void build() {
        const std::string dir = std::string(CLIENT_FIXTURES_DIR) + "/dragonbones/you_xin_body/";
        ASSERT_NE(factory->loadDragonBonesData(dir + "body_ske.json", "meshbody"), nullptr);
        ASSERT_NE(factory->loadTextureAtlasData(dir + "body_tex.json", "meshbody"), nullptr);
        // This local pool drains when build returns and releases whatever was autoreleased while
        // building. The retain below keeps the display alive past that point, and destroy gives
        // that reference back.
        cocos2d::AutoreleasePool pool;
        display = factory->buildArmatureDisplay("body", "meshbody");
        ASSERT_NE(display, nullptr);
        display->retain();
        // Advances a few frames so the slots have been updated before any test reads their mesh
        // geometry.
        step();
    }
    // Also works after a failed build. The display is released only when it was set, and the
    // factory is cleared either way.
    void destroy() {
        if (display != nullptr) {
            display->release();
            display = nullptr;
        }
        factory->clear(true);
        factory->getDragonBones()->advanceTime(0.0f);
    }
    // Five clock steps of 1/60 s each, which is 5/60 s in all.
    void step() {
        for (int i = 0; i < 5; ++i) {
            factory->dragonBonesClockStep(1.0f / 60.0f);
        }
    }
    // Keeps slots that have mesh data, no child armature, and a display that exists and is
    // visible. The static_cast relies on the factory having built CCSlot objects.
    std::vector<CCSlot*> shownMeshSlots() const {
        std::vector<CCSlot*> slots;
        for (Slot* slot : display->getArmature()->getSlots()) {
            auto* ccSlot = static_cast<CCSlot*>(slot);
            if (slot->getMeshData() != nullptr && slot->getChildArmature() == nullptr &&
                ccSlot->getCCDisplay() != nullptr && ccSlot->getCCDisplay()->isVisible()) {
                slots.push_back(ccSlot);
            }
        }
        return slots;
    }

    // The shared factory. Data loaded by build stays in it until destroy clears it.
    CCFactory* factory = CCFactory::getFactory();
    CCArmatureDisplay* display = nullptr;
};

// The triangle commands that visiting node queues.
std::vector<TrianglesCommand*> queuedTriangles(cocos2d::Node* node, Renderer& renderer) {
    // Visits with an identity matrix and flags 0, then keeps only the triangle commands from the
    // renderer's queue. Sprite quads and other command types are skipped. The pointers still
    // belong to that queue.
    node->visit(&renderer, cocos2d::Mat4(), 0);
    std::vector<TrianglesCommand*> found;
    for (cocos2d::RenderCommand* command : renderer.getQueuedCommands()) {
        if (command->getType() == cocos2d::RenderCommand::Type::TRIANGLES_COMMAND) {
            found.push_back(static_cast<TrianglesCommand*>(command));
        }
    }
    return found;
}

// Builds the armature before each test and destroys it after, so every test starts from a freshly
// built display.
class MeshSlotTest : public ::testing::Test, protected BodyArmature {
protected:
    void SetUp() override { build(); }
    void TearDown() override { destroy(); }
};

TEST_F(MeshSlotTest, EachShownMeshQueuesItsGeometry) {
    const std::vector<CCSlot*> meshes = shownMeshSlots();
    ASSERT_FALSE(meshes.empty());
    // Visiting the whole display queues each mesh once (sprites queue their own quads beside them).
    Renderer whole;
    // Matching by the positions pointer checks two things. The command points at the slot's own
    // array rather than a copy, and no mesh is queued twice.
    const std::vector<TrianglesCommand*> all = queuedTriangles(display, whole);
    for (CCSlot* slot : meshes) {
        const float* positions = slot->getMeshGeometry().positions.data();
        EXPECT_EQ(
            std::count_if(all.begin(), all.end(),
                          [positions](const TrianglesCommand* c) { return c->getTriangles().positions == positions; }),
            1)
            << slot->name;
    }
    whole.render();  // headless: runs without GL

    // Each slot's display, visited alone in a fresh renderer, must queue exactly one triangle
    // command.
    for (CCSlot* slot : meshes) {
        Renderer renderer;
        const std::vector<TrianglesCommand*> commands = queuedTriangles(slot->getCCDisplay(), renderer);
        ASSERT_EQ(commands.size(), 1u) << slot->name;
        const TrianglesCommand& command = *commands[0];
        const CCMeshGeometry& geometry = slot->getMeshGeometry();
        const MeshDisplayData* data = slot->getMeshData();
        // Both counts come straight from the mesh data: vertexCount() vertices, and one index per
        // entry of triangles.
        EXPECT_EQ(command.getVertexCount(), data->vertexCount()) << slot->name;
        EXPECT_EQ(command.getIndexCount(), data->triangles.size()) << slot->name;
        EXPECT_TRUE(command.isDrawable()) << slot->name;
        EXPECT_EQ(command.getTriangles().positions, geometry.positions.data()) << slot->name;
        EXPECT_EQ(command.getTexture(), geometry.texture) << slot->name;
        EXPECT_NE(command.getTexture(), nullptr) << slot->name;
        // With no tint set, blending is premultiplied alpha and the colour stays opaque white.
        EXPECT_EQ(command.getBlendType(), cocos2d::BlendFunc::ALPHA_PREMULTIPLIED) << slot->name;
        EXPECT_EQ(command.getColor(), cocos2d::Color4B(255, 255, 255, 255)) << slot->name;
    }
}

TEST_F(MeshSlotTest, ColourAndVisibilityReachTheCommand) {
    const std::vector<CCSlot*> meshes = shownMeshSlots();
    ASSERT_FALSE(meshes.empty());
    CCSlot* slot = meshes.front();
    // Worked: red 0.5 × 255 = 127.5 and alpha 0.25 × 255 = 63.75 are expected as 127 and 63, so
    // the fractions are dropped. Green and blue stay 255.
    ColorTransform tint;
    tint.redMultiplier = 0.5f;
    tint.alphaMultiplier = 0.25f;
    slot->setColor(tint);
    // Advances the armature so the new colour is applied before the display is visited.
    step();
    {
        Renderer renderer;
        const std::vector<TrianglesCommand*> commands = queuedTriangles(slot->getCCDisplay(), renderer);
        ASSERT_EQ(commands.size(), 1u);
        EXPECT_EQ(commands[0]->getColor(), cocos2d::Color4B(127, 255, 255, 63));
    }
    // Once hidden, the display must queue no triangle command at all.
    slot->setVisible(false);
    Renderer hidden;
    EXPECT_TRUE(queuedTriangles(slot->getCCDisplay(), hidden).empty());
}

}  // namespace

namespace {

// Under X the meshes paint the window: the armature's meshes, fitted into it, cover pixels; hidden, nothing.
class MeshSlotGLTest : public trianglestest::GLWindowTest, protected BodyArmature {
protected:
    // Builds only when a window was opened and no fatal failure occurred. TearDown still calls
    // destroy, which copes with a display that was never built.
    void SetUp() override {
        GLWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        build();
    }
    void TearDown() override {
        destroy();
        GLWindowTest::TearDown();
    }
    // Scales and moves the meshes' bounds into the window, keeping their proportions.
    cocos2d::Mat4 fitToWindow(const std::vector<CCSlot*>& slots) const {
        // The ±1e9 starting bounds are replaced by the first position. The loop walks x,y pairs
        // and ignores a trailing odd value.
        float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
        for (CCSlot* slot : slots) {
            const std::vector<float>& p = slot->getMeshGeometry().positions;
            for (std::size_t i = 0; i + 1 < p.size(); i += 2) {
                minX = std::min(minX, p[i]);
                maxX = std::max(maxX, p[i]);
                minY = std::min(minY, p[i + 1]);
                maxY = std::max(maxY, p[i + 1]);
            }
        }
        // Fits the larger relative extent. For bounds 100 wide and 50 high, the scale is
        // min(64/100, 48/50) = 0.64. The max with 1 keeps a flat mesh from dividing by zero.
        const float scale = std::min(kWidth / std::max(maxX - minX, 1.0f), kHeight / std::max(maxY - minY, 1.0f));
        cocos2d::Mat4 mv;
        // m[0] and m[5] scale x and y. m[12] and m[13] hold the column-major translation that
        // moves minX, minY to the origin. For example, with minX = -10 and scale 0.64, x moves by
        // 6.4.
        mv.m[0] = mv.m[5] = scale;
        mv.m[12] = -minX * scale;
        mv.m[13] = -minY * scale;
        return mv;
    }
};

TEST_F(MeshSlotGLTest, ShownMeshesPaintTheWindow) {
    const std::vector<CCSlot*> meshes = shownMeshSlots();
    ASSERT_FALSE(meshes.empty());
    ASSERT_NE(meshes.front()->getMeshGeometry().texture, nullptr);
    const cocos2d::Mat4 mv = fitToWindow(meshes);
    // Each display is visited directly with the fitting matrix rather than through the armature,
    // so only the meshes are drawn.
    auto drawMeshes = [&](Renderer* renderer) {
        for (CCSlot* slot : meshes) {
            slot->getCCDisplay()->visit(renderer, mv, 0);
        }
    };
    drawFrame(drawMeshes);
    // More than 3072 / 20 = 153 pixels, so at least 154, must differ from the clear colour.
    EXPECT_GT(paintedPixels(), kWidth * kHeight / 20);
    for (CCSlot* slot : meshes) {
        slot->setVisible(false);
    }
    drawFrame(drawMeshes);
    // The same draw after hiding must leave every pixel at the clear blue.
    EXPECT_EQ(paintedPixels(), 0);
}

}  // namespace
