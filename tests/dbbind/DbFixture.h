// Fixture of the db module tests: the Lua engine with the module registered, a headless factory
// (global "factory", a db.BaseFactory) holding the mecha_1406 skeleton, and a case-table runner.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "LuaFixture.h"
#include "core/DragonBones.h"
#include "factory/BaseFactory.h"

class DbFixture : public LuaFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<dragonBones::DragonBones> instance;
    std::unique_ptr<dragonBones::HeadlessFactory> factory;
    std::vector<dragonBones::Armature*> built;  // every armature the headless factory made
};

// One row of a case table: Lua code (a chunk) and what eval answers for it.
struct DbCase {
    const char* code;
    std::string expected;
};

// Runs every row of a table of cases, after `setup` (Lua run once before the rows).
#define DB_EXPECT_CASES(setup, cases)                                                        \
    do {                                                                                     \
        ASSERT_TRUE(run(setup));                                                             \
        for (const DbCase& row : cases) EXPECT_EQ(eval(row.code), row.expected) << row.code; \
    } while (0)

// The two wrong-count texts.
std::string memberCount(const char* name, int given, int expected);
std::string staticCount(const char* name, int given, int expected);
