// The preload entries arrive through the launch's module registration, not only when installed
// by hand: a fully registered Lua engine requires them without files.
#include "LuaFixture.h"

namespace {

using LaunchRegistration = LuaFixture;

TEST_F(LaunchRegistration, ModuleRegistrationFillsThePreloadTable) {
    EXPECT_EQ(runError("package.path = '' package.cpath = ''\n"
                       "for _, name in ipairs({'socket.core', 'mime.core', 'cjson', 'lfs', 'hook',\n"
                       "    'ltn12', 'mime', 'socket', 'socket.ftp', 'socket.headers', 'socket.http',\n"
                       "    'socket.mbox', 'socket.smtp', 'socket.tp', 'socket.url'}) do\n"
                       "  assert(package.preload[name], name)\n"
                       "  assert(require(name), name)\n"
                       "end\n"
                       "assert(require('cjson').decode('[null]')[1] == nil)"),
              "");
}

}  // namespace
