// The cocos adapter: atlas image paths rebased at "res/", the pixel-format table and its restore, the idle release
// and its reference-count rule, and displays that own their armature's life.
#include "cocos/CCFactory.h"
#include "cocos/CCSlot.h"

#include "2d/Sprite.h"
#include "base/AutoreleasePool.h"
#include "base/Director.h"
#include "event/EventObject.h"
#include "parser/JSONDataParser.h"
#include "renderer/Texture2D.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

using namespace dragonBones;
using PF = cocos2d::Texture2D::PixelFormat;

// The mecha_1406 fixture directory shared by the tests below; it ends in a slash, so file names
// are appended directly.
const std::string kMecha = std::string(CLIENT_FIXTURES_DIR) + "/dragonbones/mecha_1406/";

// atlasImageDirectory keeps the path from the first "res/" on and drops the file name. For
// example, "D:/res/game/res/a.json" is cut at the first of its two "res/" and gives
// "res/game/res/". A path without "res/" keeps its own directory unchanged, and a bare file name
// gives "".
TEST(CCAdapterPaths, AtlasDirectoryIsCutAtFirstRes) {
    const struct {
        const char* atlas;
        const char* directory;
    } cases[] = {
        {"D:/game/res/effects/a/b_tex.json", "res/effects/a/"},
        {"res/effects/a/b_tex.json", "res/effects/a/"},
        {"D:/res/game/res/a.json", "res/game/res/"},
        {"b_tex.json", ""},
        {"/abs/dir/b_tex.json", "/abs/dir/"},
    };
    // On failure, the message names the atlas path of the failing case.
    for (const auto& c : cases) {
        EXPECT_EQ(atlasImageDirectory(c.atlas), c.directory) << c.atlas;
    }
}

// pixelFormatForAtlas maps each named TextureFormat to a fixed integer and DEFAULT to -1. Format
// names are read without regard to case, and an unknown name gives DEFAULT.
TEST(CCAdapterPaths, PixelFormatTable) {
    const struct {
        TextureFormat format;
        int pixelFormat;
    } cases[] = {{TextureFormat::RGBA8888, 2}, {TextureFormat::BGRA8888, 1}, {TextureFormat::RGBA4444, 8},
                 {TextureFormat::RGB888, 3},   {TextureFormat::RGB565, 4},   {TextureFormat::RGBA5551, 9},
                 {TextureFormat::DEFAULT, -1}};
    for (const auto& c : cases) {
        // The enum is cast to int so that a failure message can print it.
        EXPECT_EQ(pixelFormatForAtlas(c.format), c.pixelFormat) << static_cast<int>(c.format);
    }
    EXPECT_EQ(JSONDataParser::textureFormatFromString("RGBA4444"), TextureFormat::RGBA4444);
    EXPECT_EQ(JSONDataParser::textureFormatFromString("rgba4444"), TextureFormat::RGBA4444);
    EXPECT_EQ(JSONDataParser::textureFormatFromString("argb"), TextureFormat::DEFAULT);
}

// Uses the process-wide factory from getFactory, so each test must leave it empty for the next
// one.
class CCFactoryTest : public ::testing::Test {
protected:
    CCFactory* factory = CCFactory::getFactory();
    // The mecha_1406 skeleton and atlas under the name "mecha".
    bool loadMecha() {
        // Short-circuit evaluation loads the atlas only when the skeleton loaded, and any failure
        // gives false.
        return factory->loadDragonBonesData(kMecha + "mecha_1406_ske.json", "mecha") != nullptr &&
               factory->loadTextureAtlasData(kMecha + "mecha_1406_tex.json", "mecha") != nullptr;
    }
    // Clears the shared factory, then steps its instance with zero time so that what the clear
    // disposed is pooled before the next test reuses the same factory.
    void TearDown() override {
        factory->clear(true);
        factory->getDragonBones()->advanceTime(0.0f);
    }
};

// Idle release drops the data only when nothing beyond the factory still holds its texture.
TEST_F(CCFactoryTest, IdleReleaseFollowsTheReferenceCountRule) {
    ASSERT_NE(factory->loadDragonBonesData(kMecha + "mecha_1406_ske.json", "mecha"), nullptr);
    auto* atlas =
        static_cast<CCTextureAtlasData*>(factory->loadTextureAtlasData(kMecha + "mecha_1406_tex.json", "mecha"));
    ASSERT_NE(atlas, nullptr);
    cocos2d::Texture2D* texture = atlas->getRenderTexture();
    ASSERT_NE(texture, nullptr) << atlas->imagePath;
    // The loaded texture starts with one reference per texture entry of the atlas plus two; an
    // extra retain lifts it above that baseline.
    EXPECT_EQ(texture->getReferenceCount(), atlas->textures.size() + 2);
    texture->retain();  // a sprite showing a frame of the atlas
    // With the extra reference, the texture counts as in use, so the data under "mecha" survives
    // this release.
    factory->releaseIdleDragonBonesData();
    EXPECT_NE(factory->getDragonBonesData("mecha"), nullptr);
    // Back at the baseline count, the next release frees both the skeleton and the atlas under
    // "mecha".
    texture->release();
    factory->releaseIdleDragonBonesData();
    EXPECT_EQ(factory->getDragonBonesData("mecha"), nullptr);
    EXPECT_EQ(factory->getTextureAtlasData("mecha"), nullptr);
}

// dragonBonesClockStep releases idle data only on steps where some object went back to a pool.
TEST_F(CCFactoryTest, ClockStepReleasesOnlyWhenObjectsWentBackToPools) {
    ASSERT_TRUE(loadMecha());
    factory->getDragonBones()->advanceTime(0.0f);  // empty the buffer
    factory->dragonBonesClockStep(1.0f / 60.0f);
    EXPECT_NE(factory->getDragonBonesData("mecha"), nullptr) << "nothing was pooled: nothing released";

    // A display never added to the scene goes with the frame's pool; its armature returns at the next step.
    {
        // A local autorelease pool is drained when the block ends, so the display, which was never
        // retained, is destroyed there.
        cocos2d::AutoreleasePool pool;
        CCArmatureDisplay* display = factory->buildArmatureDisplay("mecha_1406", "mecha");
        ASSERT_NE(display, nullptr);
        ASSERT_NE(display->getArmature(), nullptr);
    }
    // This step pools the display's armature, which lets the idle release run and find nothing
    // else holding the mecha data.
    factory->dragonBonesClockStep(1.0f / 60.0f);
    EXPECT_EQ(factory->getDragonBonesData("mecha"), nullptr);
}

// A display that is disposed explicitly and later destroyed must not dispose its armature twice.
// dbClear may also be called twice.
TEST_F(CCFactoryTest, DisposeThenDestroyDisposesOnce) {
    ASSERT_TRUE(loadMecha());
    CCArmatureDisplay* display = nullptr;
    Armature* armature = nullptr;
    {
        cocos2d::AutoreleasePool pool;
        display = factory->buildArmatureDisplay("mecha_1406", "mecha");
        ASSERT_NE(display, nullptr);
        // Retained so that the display outlives the draining of the local pool.
        display->retain();
        armature = display->getArmature();
    }
    // A built display carries its own event dispatcher, not the director's.
    EXPECT_NE(display->getEventDispatcher(), cocos2d::Director::getInstance()->getEventDispatcher());
    // dispose detaches the armature from the display in both directions: the display loses its
    // armature and the armature loses its proxy.
    display->dispose();
    EXPECT_EQ(display->getArmature(), nullptr);
    EXPECT_EQ(armature->getProxy(), nullptr);
    // dbClear gives the display back the director's dispatcher and drops its listeners.
    display->dbClear();
    EXPECT_EQ(display->getEventDispatcher(), cocos2d::Director::getInstance()->getEventDispatcher());
    EXPECT_FALSE(display->hasDBEventListener("complete"));
    display->dbClear();  // the own dispatcher is released once only
    display->release();  // destruction disposes nothing more
    // The zero step pools the armature disposed above, and it is pooled once only.
    factory->getDragonBones()->advanceTime(0.0f);
    EXPECT_TRUE(armature->isInPool());
}

}  // namespace

namespace {

// An atlas naming a format is loaded in that pixel format; the engine default is back afterwards.
TEST_F(CCFactoryTest, AtlasFormatIsUsedForTheLoadAndRestored) {
    // Each case gives the format text written into the atlas and the pixel format the loaded
    // texture must have; "weird" falls back to the RGBA8888 default set below.
    const struct {
        const char* format;
        PF expected;
    } cases[] = {
        {"RGBA4444", PF::RGBA4444}, {"rgba4444", PF::RGBA4444}, {"rgb565", PF::RGB565}, {"weird", PF::RGBA8888}};
    // The engine default is saved and set to RGBA8888. This gives the unknown name a known
    // fallback and lets each case check that the loader restored the default; the saved value is
    // put back at the end.
    const PF before = cocos2d::Texture2D::getDefaultAlphaPixelFormat();
    cocos2d::Texture2D::setDefaultAlphaPixelFormat(PF::RGBA8888);
    int n = 0;
    for (const auto& c : cases) {
        // Each case in its own folder so that the texture cache does not answer an earlier load.
        const std::string dir =
            ::testing::TempDir() + "dbformat_" + std::to_string(getpid()) + "_" + std::to_string(n++) + "/";
        // Copies the atlas image into the fresh folder through the shell; a non-zero exit ends the
        // test.
        ASSERT_EQ(
            std::system(("mkdir -p '" + dir + "' && cp '" + kMecha + "mecha_1406_tex.png' '" + dir + "'").c_str()), 0);
        // Writes a minimal atlas with one 4x4 sub-texture, the case's "format" value and the name
        // of the copied image.
        std::ofstream(dir + "atlas.json") << R"({"name":"f","imagePath":"mecha_1406_tex.png","format":")" << c.format
                                          << R"(","SubTexture":[{"name":"a","x":0,"y":0,"width":4,"height":4}]})";
        auto* atlas = static_cast<CCTextureAtlasData*>(factory->loadTextureAtlasData(dir + "atlas.json", "f"));
        ASSERT_NE(atlas, nullptr) << c.format;
        ASSERT_NE(atlas->getRenderTexture(), nullptr) << atlas->imagePath;
        // The texture takes the atlas's format, while the engine default is still RGBA8888 after
        // the load.
        EXPECT_EQ(atlas->getRenderTexture()->getPixelFormat(), c.expected) << c.format;
        EXPECT_EQ(cocos2d::Texture2D::getDefaultAlphaPixelFormat(), PF::RGBA8888) << c.format;
        // Removing the atlas frees the name "f" for the next case.
        factory->removeTextureAtlasData("f", true);
        std::system(("rm -rf '" + dir + "'").c_str());
    }
    cocos2d::Texture2D::setDefaultAlphaPixelFormat(before);
}

// Missing files give nullptr from both loaders and register nothing under the name.
TEST_F(CCFactoryTest, UnreadableAtlasGivesNone) {
    EXPECT_EQ(factory->loadTextureAtlasData("/nonexistent/dir/none_tex.json", "none"), nullptr);
    EXPECT_EQ(factory->getTextureAtlasData("none"), nullptr);
    EXPECT_EQ(factory->loadDragonBonesData("/nonexistent/none_ske.json", "none"), nullptr);
}

}  // namespace

namespace {

// Built displays render through engine nodes: sprites follow their bones (mirrored into y-up), meshes get
// geometry, child armatures show their own display node.
TEST_F(CCFactoryTest, SlotsBecomeEngineNodes) {
    const std::string dir = std::string(CLIENT_FIXTURES_DIR) + "/dragonbones/";
    const struct {
        const char* skeleton;
        const char* atlas;
        const char* name;
        const char* armature;
    } cases[] = {{"mecha_1406/mecha_1406_ske.dbbin", "mecha_1406/mecha_1406_tex.json", "mecha", "mecha_1406"},
                 {"you_xin_body/body_ske.json", "you_xin_body/body_tex.json", "body", "body"},
                 {"progress_bar/progress_bar_ske.json", "progress_bar/progress_bar_tex.json", "bar", "progress_bar"}};
    // Each case loads its files under its own name, builds a display, runs ten 60 Hz steps and
    // then checks every slot that has an engine display.
    for (const auto& c : cases) {
        ASSERT_NE(factory->loadDragonBonesData(dir + c.skeleton, c.name), nullptr) << c.name;
        ASSERT_NE(factory->loadTextureAtlasData(dir + c.atlas, c.name), nullptr) << c.name;
        // The pool is drained at the end of each iteration; the retain below keeps the display
        // alive until its release at the end.
        cocos2d::AutoreleasePool pool;
        CCArmatureDisplay* display = factory->buildArmatureDisplay(c.armature, c.name);
        ASSERT_NE(display, nullptr);
        display->retain();
        // Ten steps let the armature update its slots before their transforms and geometry are
        // checked.
        for (int i = 0; i < 10; ++i) {
            factory->dragonBonesClockStep(1.0f / 60.0f);
        }
        int sprites = 0, meshes = 0, children = 0;
        for (Slot* slot : display->getArmature()->getSlots()) {
            auto* ccSlot = static_cast<CCSlot*>(slot);
            if (ccSlot->getCCDisplay() == nullptr) {
                continue;
            }
            // Every slot display must be a child node of the armature's display.
            EXPECT_EQ(ccSlot->getCCDisplay()->getParent(), display) << slot->name;
            if (slot->getChildArmature() != nullptr) {
                ++children;
                EXPECT_EQ(ccSlot->getCCDisplay(), slot->getChildArmature()->getDisplay());
            } else if (slot->getMeshData() != nullptr) {
                ++meshes;
                const CCMeshGeometry& mesh = ccSlot->getMeshGeometry();
                // Positions hold two floats per vertex, and there are as many texture coordinates
                // as positions.
                EXPECT_EQ(mesh.positions.size(), slot->getMeshData()->vertexCount() * 2u) << slot->name;
                EXPECT_EQ(mesh.texCoords.size(), mesh.positions.size()) << slot->name;
                EXPECT_FALSE(mesh.indices.empty());
            } else if (ccSlot->getCCDisplay() == ccSlot->getSprite()) {
                ++sprites;
                ASSERT_NE(ccSlot->getSprite()->getTexture(), nullptr) << slot->name;
                // The sprite's pivot point lands on the slot's origin, mirrored into y-up space.
                const auto* image = static_cast<const ImageDisplayData*>(slot->getDisplayData());
                const TextureData* texture = image->texture;
                // The pivot is scaled by the frame size when the texture has a frame, and by the
                // region size otherwise.
                const float w = texture->hasFrame ? texture->frame.width : texture->region.width;
                const float h = texture->hasFrame ? texture->frame.height : texture->region.height;
                const float px = image->pivot.x * w + (texture->hasFrame ? texture->frame.x : 0.0f);
                // For example, pivot (0.5, 0.5) on a 100x40 region with no frame gives px = 50 and
                // py = 40 - 20 = 20, measured from the bottom edge.
                const float py =
                    texture->region.height - (image->pivot.y * h + (texture->hasFrame ? texture->frame.y : 0.0f));
                // cocos2d::Mat4 is column-major: m[0], m[4] and m[12] form the x row and m[1],
                // m[5] and m[13] the y row of the affine transform applied to (px, py).
                const cocos2d::Mat4& m = ccSlot->getSprite()->getNodeToParentTransform();
                EXPECT_NEAR(m.m[0] * px + m.m[4] * py + m.m[12], slot->globalTransformMatrix.tx, 1e-2) << slot->name;
                // y is compared with the negated ty because the node's y axis points the opposite
                // way to the armature's.
                EXPECT_NEAR(m.m[1] * px + m.m[5] * py + m.m[13], -slot->globalTransformMatrix.ty, 1e-2) << slot->name;
            }
        }
        // Every fixture must show a sprite or a mesh. Body must also show meshes, and bar must
        // show a child armature.
        EXPECT_GT(sprites + meshes, 0) << c.name;
        if (std::string(c.name) == "body") {
            EXPECT_GT(meshes, 0);
        }
        if (std::string(c.name) == "bar") {
            EXPECT_GT(children, 0);
        }
        display->release();  // disposes the armature; the next step pools it
        // The zero step pools the disposed armature before the next case loads.
        factory->dragonBonesClockStep(0.0f);
    }
}

}  // namespace

namespace {

// Events reach listeners on the display's own dispatcher, and only that display's.
TEST_F(CCFactoryTest, EventsGoToTheDisplaysOwnDispatcher) {
    // Two displays of one armature are built. a's listener records the name of each completed
    // animation, and b's listener is removed before playback.
    ASSERT_TRUE(loadMecha());
    cocos2d::AutoreleasePool pool;
    CCArmatureDisplay* a = factory->buildArmatureDisplay("mecha_1406", "mecha");
    CCArmatureDisplay* b = factory->buildArmatureDisplay("mecha_1406", "mecha");
    ASSERT_TRUE(a != nullptr && b != nullptr);
    std::vector<std::string> heardA, heardB;
    a->addDBEventListener(EventObject::COMPLETE, [&](cocos2d::EventCustom* e) {
        heardA.push_back(static_cast<EventObject*>(e->getUserData())->animationState->name);
    });
    b->addDBEventListener(EventObject::COMPLETE, [&](cocos2d::EventCustom*) { heardB.push_back("b"); });
    EXPECT_TRUE(a->hasDBEventListener(EventObject::COMPLETE));
    b->removeDBEventListener(EventObject::COMPLETE);
    EXPECT_FALSE(b->hasDBEventListener(EventObject::COMPLETE));
    a->getAnimation()->play("attack_01", 1);
    // Both play attack_01 once; 90 steps at 60 Hz give it 1.5 seconds to reach COMPLETE.
    b->getAnimation()->play("attack_01", 1);
    for (int i = 0; i < 90; ++i) {
        factory->dragonBonesClockStep(1.0f / 60.0f);
    }
    // a hears exactly one COMPLETE, naming attack_01, and b hears none after its listener was
    // removed.
    EXPECT_EQ(heardA, std::vector<std::string>{"attack_01"});
    EXPECT_TRUE(heardB.empty());
}

}  // namespace

namespace {

// Returns the first slot whose engine display is its own sprite, or nullptr when no slot shows
// one. Slots showing meshes, child armatures or nothing are skipped.
CCSlot* firstSpriteSlot(CCArmatureDisplay* display) {
    for (Slot* slot : display->getArmature()->getSlots()) {
        auto* ccSlot = static_cast<CCSlot*>(slot);
        if (ccSlot->getCCDisplay() != nullptr && ccSlot->getCCDisplay() == ccSlot->getSprite()) {
            return ccSlot;
        }
    }
    return nullptr;
}

// A script's node takes the slot's place in the display, follows the slot, and is let go when replaced.
TEST_F(CCFactoryTest, ScriptNodeShowsInPlaceOfTheSlotDisplay) {
    ASSERT_TRUE(loadMecha());
    cocos2d::Node* node = nullptr;
    cocos2d::Node* second = nullptr;
    CCArmatureDisplay* display = nullptr;
    {
        cocos2d::AutoreleasePool pool;
        display = factory->buildArmatureDisplay("mecha_1406", "mecha");
        node = cocos2d::Node::create();
        second = cocos2d::Node::create();
        ASSERT_TRUE(display != nullptr && node != nullptr && second != nullptr);
        // Retains keep all three objects alive after the local pool drains; they are released by
        // hand at the end.
        display->retain();
        node->retain();
        second->retain();
    }
    CCSlot* slot = firstSpriteSlot(display);
    ASSERT_NE(slot, nullptr);
    cocos2d::Node* sprite = slot->getSprite();

    // setCCDisplay puts the node into the display in the sprite's place and detaches the sprite.
    slot->setCCDisplay(node);
    EXPECT_EQ(slot->getCCDisplay(), node);
    EXPECT_EQ(node->getParent(), display);
    EXPECT_EQ(sprite->getParent(), nullptr);
    EXPECT_EQ(node->getReferenceCount(), 3u) << "ours, the slot's and the parent's";
    // A few steps of "walk" move the slot, so the node's translation can be checked against the
    // slot's transform with y negated.
    display->getArmature()->getAnimation()->play("walk");
    for (int i = 0; i < 5; ++i) {
        factory->dragonBonesClockStep(1.0f / 60.0f);
    }
    const cocos2d::Mat4& m = node->getNodeToParentTransform();
    EXPECT_NEAR(m.m[12], slot->globalTransformMatrix.tx, 1e-3);
    EXPECT_NEAR(m.m[13], -slot->globalTransformMatrix.ty, 1e-3);

    // Replacing the node lets it go: it leaves the parent, drops back to our one reference and
    // loses the slot's transform.
    slot->setCCDisplay(second);
    EXPECT_EQ(slot->getCCDisplay(), second);
    EXPECT_EQ(node->getParent(), nullptr);
    EXPECT_EQ(node->getReferenceCount(), 1u);
    EXPECT_EQ(node->getNodeToParentTransform().m[12], 0.0f) << "the slot's transform left with it";

    // A null display empties the slot without attaching anything to the display.
    slot->setCCDisplay(nullptr);
    EXPECT_EQ(slot->getCCDisplay(), nullptr);
    EXPECT_EQ(second->getParent(), nullptr);
    factory->dragonBonesClockStep(1.0f / 60.0f);

    // Set again just before disposal, so the checks below see the pooled slot let the node go.
    slot->setCCDisplay(second);
    display->release();  // disposes the armature; the slot lets the node go when it is pooled
    factory->dragonBonesClockStep(0.0f);
    EXPECT_EQ(second->getReferenceCount(), 1u);
    EXPECT_EQ(second->getParent(), nullptr);
    // Balances the retains taken inside the pool block.
    node->release();
    second->release();
}

// An armature shown by a display of its own moves, node and all, into another armature's slot.
TEST_F(CCFactoryTest, TopLevelArmatureBecomesAChild) {
    ASSERT_TRUE(loadMecha());
    CCArmatureDisplay* parent = nullptr;
    CCArmatureDisplay* child = nullptr;
    cocos2d::Node* holder = nullptr;
    {
        cocos2d::AutoreleasePool pool;
        parent = factory->buildArmatureDisplay("mecha_1406", "mecha");
        child = factory->buildArmatureDisplay("mecha_1406", "mecha");
        holder = cocos2d::Node::create();
        ASSERT_TRUE(parent != nullptr && child != nullptr && holder != nullptr);
        parent->retain();
        // The child display is not retained here: the holder node keeps it alive after the pool
        // drains.
        holder->retain();
        holder->addChild(child);
    }
    Armature* childArmature = child->getArmature();
    CCSlot* slot = firstSpriteSlot(parent);
    ASSERT_NE(slot, nullptr);
    // Setting a built armature as a slot's child reparents it. The slot becomes its parent, its
    // display node moves from holder into parent, and the slot shows that node.
    slot->setChildArmature(childArmature);
    EXPECT_EQ(childArmature->getParent(), slot);
    EXPECT_EQ(child->getParent(), parent) << "the node left its old parent";
    EXPECT_EQ(slot->getCCDisplay(), child);
    for (int i = 0; i < 5; ++i) {
        factory->dragonBonesClockStep(1.0f / 60.0f);
    }
    // After the steps, the child runs on the parent's clock.
    EXPECT_EQ(childArmature->getClock(), parent->getArmature()->getClock());

    // Releasing the parent disposes it; after two zero steps the child armature is pooled too and
    // holder has no children left.
    parent->release();
    for (int i = 0; i < 2; ++i) {
        factory->dragonBonesClockStep(0.0f);
    }
    EXPECT_TRUE(childArmature->isInPool()) << "the slot's armature went with its parent";
    EXPECT_TRUE(holder->getChildren().empty());
    holder->release();
}

// An armature whose display holds this armature's display cannot be shown inside it.
TEST_F(CCFactoryTest, ArmatureHoldingTheSlotsDisplayIsRefused) {
    ASSERT_TRUE(loadMecha());
    CCArmatureDisplay* outer = nullptr;
    CCArmatureDisplay* inner = nullptr;
    {
        cocos2d::AutoreleasePool pool;
        outer = factory->buildArmatureDisplay("mecha_1406", "mecha");
        inner = factory->buildArmatureDisplay("mecha_1406", "mecha");
        ASSERT_TRUE(outer != nullptr && inner != nullptr);
        outer->retain();
        // inner's node sits inside outer's node, so outer's armature must not be placed in one of
        // inner's slots.
        outer->addChild(inner);
    }
    CCSlot* slot = firstSpriteSlot(inner);
    ASSERT_NE(slot, nullptr);
    // The refused call leaves the slot without a child armature and inner still under outer.
    slot->setChildArmature(outer->getArmature());
    EXPECT_EQ(slot->getChildArmature(), nullptr);
    EXPECT_EQ(inner->getParent(), outer);
    // setCCDisplay returns false both for outer, which holds the slot's armature display, and for
    // inner, that display itself.
    EXPECT_FALSE(slot->setCCDisplay(outer));
    EXPECT_FALSE(slot->setCCDisplay(inner));
    outer->release();
    factory->dragonBonesClockStep(0.0f);
}

}  // namespace
