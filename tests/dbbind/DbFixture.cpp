// The db module test fixture: headless factory with a fixture skeleton, Lua-side evaluation.
#include "DbFixture.h"

#include <fstream>
#include <sstream>

#include "LuaBinding.h"
#include "dragonbones/lua_dragonbones_auto.h"

void DbFixture::SetUp() {
    LuaFixture::SetUp();
    register_db_module(L);
    instance = std::make_unique<dragonBones::DragonBones>();
    factory = std::make_unique<dragonBones::HeadlessFactory>(instance.get());
    factory->makeProxy = [this](dragonBones::Armature* armature) -> dragonBones::IArmatureProxy* {
        built.push_back(armature);
        return nullptr;
    };
    std::ifstream in(std::string(CLIENT_FIXTURES_DIR) + "/dragonbones/mecha_1406/mecha_1406_ske.json");
    std::stringstream text;
    text << in.rdbuf();
    const std::string json = text.str();
    ASSERT_NE(factory->parseDragonBonesData(json.c_str(), json.size()), nullptr);
    luab_push_object(L, static_cast<dragonBones::BaseFactory*>(factory.get()));
    lua_setglobal(L, "factory");
}

void DbFixture::TearDown() {
    // Lua values must not outlive the runtime objects they name.
    lua_pushnil(L);
    lua_setglobal(L, "factory");
    lua_gc(L, LUA_GCCOLLECT, 0);
    // Armatures that nothing holds are the tests' to hand back.
    for (dragonBones::Armature* armature : built) {
        if (armature->isInPool()) continue;
        // One that left its last clock was cleared in place: only the pool can take it back.
        if (armature->getArmatureData() == nullptr)
            armature->returnToPool();
        else
            armature->dispose();
    }
    instance->advanceTime(0.0f);
    factory->clear();
    LuaFixture::TearDown();
    factory.reset();
    instance.reset();
}

std::string memberCount(const char* name, int given, int expected) {
    return "error: " + std::string(name) + " has wrong number of arguments: " + std::to_string(given) +
           ", was expecting " + std::to_string(expected) + " \n";
}

std::string staticCount(const char* name, int given, int expected) {
    return "error: " + std::string(name) + " has wrong number of arguments: " + std::to_string(given) +
           ", was expecting " + std::to_string(expected) + "\n ";
}

namespace {

// Pooled runtime objects outlive every test; the pools are emptied once the suite has run so that
// the leak checker sees only real leaks.
class EmptyPoolsAtExit : public ::testing::Environment {
public:
    void TearDown() override { dragonBones::BaseObject::clearPool(); }
};

const ::testing::Environment* const kEmptyPools = ::testing::AddGlobalTestEnvironment(new EmptyPoolsAtExit);

}  // namespace
