// The engine's static class functions scripts reach beside the client's additions (cc.Node,
// cc.FileUtils, cc.Image, cc.TextureCache) and the cc.utils node searches and md5 digests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "2d/Node.h"
#include "FramesTestKit.h"
#include "LuaFixture.h"
#include "platform/FileUtils.h"
#include "platform/Image.h"
#include "renderer/TextureCache.h"

using namespace cocos2d;

namespace {

class StaticsLua : public LuaFixture {
protected:
    void TearDown() override {
        // Both settings are process-wide statics that the test changes, so TearDown puts back
        // false and "@alpha".
        Image::setPVRImagesHavePremultipliedAlpha(false);
        TextureCache::setETC1AlphaFileSuffix("@alpha");
        LuaFixture::TearDown();
    }
};

TEST_F(StaticsLua, StaticFunctionsReachTheEngine) {
    // These are static functions called with a colon, so the class table arrives as the first
    // argument. The setters return that same class table.
    ASSERT_TRUE(run(R"(
        attached = cc.Node:getAttachedNodeCount()
        pvrReturn = cc.Image:setPVRImagesHavePremultipliedAlpha(true) == cc.Image
        suffixBefore = cc.TextureCache:getETC1AlphaFileSuffix()
        suffixReturn = cc.TextureCache:setETC1AlphaFileSuffix('_a') == cc.TextureCache
        suffixAfter = cc.TextureCache:getETC1AlphaFileSuffix()
    )"));
    EXPECT_EQ(globalNumber("attached"), Node::getAttachedNodeCount());
    EXPECT_TRUE(globalBool("pvrReturn"));
    EXPECT_TRUE(Image::isPVRImagesHavePremultipliedAlpha());
    EXPECT_EQ(globalString("suffixBefore"), "@alpha");
    EXPECT_TRUE(globalBool("suffixReturn"));
    EXPECT_EQ(globalString("suffixAfter"), "_a");
    EXPECT_EQ(TextureCache::getETC1AlphaFileSuffix(), "_a");
    ASSERT_TRUE(run("cc.Image:setPVRImagesHavePremultipliedAlpha(nil)"));
    // Passing nil gives false rather than an argument error, while 1 is refused below.
    EXPECT_FALSE(Image::isPVRImagesHavePremultipliedAlpha()) << "nil reads as false";

    // These messages put the space after the newline, unlike the TextureCache member methods, and
    // the exact text is compared.
    struct Case {
        const char* code;
        const char* message;
    } cases[] = {
        {"cc.Node:getAttachedNodeCount(1)",
         "cc.Node:getAttachedNodeCount has wrong number of arguments: 1, was expecting 0\n "},
        {"cc.FileUtils:destroyInstance(1)",
         "cc.FileUtils:destroyInstance has wrong number of arguments: 1, was expecting 0\n "},
        {"cc.Image:setPVRImagesHavePremultipliedAlpha()",
         "cc.Image:setPVRImagesHavePremultipliedAlpha has wrong number of arguments: 0, was expecting 1\n "},
        {"cc.Image:setPVRImagesHavePremultipliedAlpha(1)",
         "invalid arguments in function 'lua_cocos2dx_Image_setPVRImagesHavePremultipliedAlpha'"},
        {"cc.TextureCache:setETC1AlphaFileSuffix({})",
         "invalid arguments in function 'lua_cocos2dx_TextureCache_setETC1AlphaFileSuffix'"},
        {"cc.TextureCache:getETC1AlphaFileSuffix(1)",
         "cc.TextureCache:getETC1AlphaFileSuffix has wrong number of arguments: 1, was expecting 0\n "},
    };
    for (const Case& c : cases) EXPECT_EQ(runError(c.code), c.message) << c.code;
    // The refused setETC1AlphaFileSuffix({}) left the suffix as "_a".
    EXPECT_EQ(TextureCache::getETC1AlphaFileSuffix(), "_a") << "a refused call changes nothing";
}

// A value a script kept for the destroyed instance raises instead of reaching freed memory; the
// next getInstance is a fresh, working instance.
TEST_F(StaticsLua, DestroyedFileUtilsIsNotReachedThroughOldValues) {
    FileUtils* files = FileUtils::getInstance();
    // The search paths and writable path are saved before the script destroys the instance, then
    // set on the fresh instance so later tests see the same settings.
    const std::vector<std::string> paths = files->getSearchPaths();
    const std::string writable = files->getWritablePath();
    ASSERT_TRUE(run(R"(
        old = cc.FileUtils:getInstance()
        back = cc.FileUtils:destroyInstance() == cc.FileUtils
        fresh = cc.FileUtils:getInstance()
        distinct = rawequal(old, fresh) == false
        works = type(fresh:getWritablePath()) == 'string'
    )"));
    FileUtils::getInstance()->setSearchPaths(paths);
    FileUtils::getInstance()->setWritablePath(writable);
    EXPECT_TRUE(globalBool("back"));
    EXPECT_TRUE(globalBool("distinct"));
    EXPECT_TRUE(globalBool("works"));
    // The script's old value for the destroyed instance raises an error instead of reaching freed
    // memory.
    EXPECT_EQ(runError("old:getWritablePath()"), "invalid 'cobj' in function 'lua_cocos2dx_FileUtils_getWritablePath'");
}

class UtilsLua : public LuaFixture {
protected:
    // Holds the files hashed in the md5 test.
    frames_test::TempDir dir;
};

// root: item, box (item, item2), other
TEST_F(UtilsLua, FindChildrenAndFindChild) {
    ASSERT_TRUE(run(R"(
        root = cc.Node:create()
        local function child(parent, name, tag)
            local n = cc.Node:create(); n:setName(name); n:setTag(tag); parent:addChild(n); return n
        end
        child(root, 'item', 1)
        local box = child(root, 'box', 2)
        child(box, 'item', 3)
        child(box, 'item2', 4)
        child(root, 'other', 5)
        function tags(list)
            local out = {}
            for i, n in ipairs(list) do out[i] = n:getTag() end
            return table.concat(out, ',')
        end
    )"));
    // A plain name matches only the root's direct children. "//" searches the whole tree, "a/b"
    // follows a path, ".." climbs to the parent, and ".*" patterns must match the whole name. So
    // "item.*" finds only tag 1, because item2 sits under box, and "ite" finds nothing.
    struct Case {
        const char* name;
        const char* tags;
    } cases[] = {
        {"item", "1"},        {"//item", "1,3"}, {"box/item", "3"}, {"item.*", "1"}, {"//item.*", "1,3,4"},
        {"box/item/..", "2"}, {"none", ""},      {"ite", ""},       {"[", ""},  // not a valid pattern: nothing found
    };
    for (const Case& c : cases) {
        // eval returns the printed value, so a string result comes back in quotes. An empty match
        // list gives "\"\"".
        EXPECT_EQ(eval(std::string("return tags(cc.utils:findChildren(root, '") + c.name + "'))"),
                  std::string("\"") + c.tags + "\"")
            << c.name;
    }
    EXPECT_EQ(eval("return cc.utils.findChild(root, 'item2'):getTag()"), "4");
    // The root's own item (tag 1) is returned rather than box's item (tag 3).
    EXPECT_EQ(eval("return cc.utils.findChild(root, 'item'):getTag()"), "1") << "the root's own children first";
    EXPECT_EQ(eval("return cc.utils.findChild(root, 'none')"), "nil");
    EXPECT_EQ(eval("return cc.utils.findChild(root, '')"), "nil");
    // Called with a colon, argument 1 is the utils table, so the node must be argument 2.
    // findChild instead expects a dot call, and a colon call fails on argument 1.
    EXPECT_EQ(
        runError("cc.utils:findChildren(5, 'x')"),
        "error in function 'tolua_cocos2d_utils_findChildren'.\n     argument #2 is 'number'; 'cc.Node' expected.\n");
    EXPECT_EQ(runError("cc.utils:findChild(root, 'x')"),
              "error in function 'tolua_cocos2d_utils_findChild'.\n     argument #1 is 'table'; 'cc.Node' expected.\n");
}

TEST_F(UtilsLua, Md5OfBytesAndFiles) {
    const std::string abc = dir.write("abc.txt", "abc");
    const std::string empty = dir.write("empty.txt", "");
    struct Case {
        std::string code;
        const char* digest;
    } cases[] = {
        {"cc.utils:getDataMD5Hash('abc')", "900150983cd24fb0d6963f7d28e17f72"},
        {"cc.utils:getDataMD5Hash('a\\0b')", "70350f6027bce3713f6b76473084309b"},
        {"cc.utils:getDataMD5Hash('')", ""},
        {"cc.utils:getFileMD5Hash('" + abc + "')", "900150983cd24fb0d6963f7d28e17f72"},
        {"cc.utils:getFileMD5Hash('" + empty + "')", ""},
        {"cc.utils:getFileMD5Hash('" + dir.file("missing") + "')", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(eval("return " + c.code), std::string("\"") + c.digest + "\"") << c.code;
    // Here argument 2 is the data, because argument 1 is the utils table.
    EXPECT_EQ(
        runError("cc.utils:getDataMD5Hash({})"),
        "error in function 'tolua_cocos2d_utils_getDataMD5Hash'.\n     argument #2 is 'table'; 'string' expected.\n");
    EXPECT_EQ(
        runError("cc.utils.getFileMD5Hash('x')"),
        "error in function 'tolua_cocos2d_utils_getFileMD5Hash'.\n     argument #1 is 'string'; 'table' expected.\n");
}

}  // namespace
