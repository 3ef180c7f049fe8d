// Every preload entry opens from memory: the five compiled-in modules, "pack" and luasocket's
// ten Lua modules, with no file on the search paths.
#include "PreloadState.h"

namespace {

using PreloadModules = PreloadState;

// Each of the sixteen names is checked twice. First, package.preload must hold an entry. Then
// require must return a non-nil value, which runs that entry's loader. The name streamed after
// each expectation tells which module failed.
TEST_F(PreloadModules, EveryEntryRequiresWithoutFiles) {
    const char* const kModules[] = {"socket.core", "mime.core",   "cjson",          "lfs",
                                    "hook",        "pack",        "ltn12",          "mime",
                                    "socket",      "socket.ftp",  "socket.headers", "socket.http",
                                    "socket.mbox", "socket.smtp", "socket.tp",      "socket.url"};
    for (const char* name : kModules) {
        // eval hands back the Lua result as text, so a boolean true arrives as the string "true".
        EXPECT_EQ(eval(std::string("return package.preload['") + name + "'] ~= nil"), "true") << name;
        EXPECT_EQ(eval(std::string("return require('") + name + "') ~= nil"), "true") << name;
    }
}

TEST_F(PreloadModules, InstallingSetsNoGlobal) {
    // eval joins several results with commas. Six nils show that setting up the preload entries
    // put none of these names into the globals; only require hands the modules out.
    EXPECT_EQ(eval("return socket, mime, cjson, lfs, hook, ltn12"), "nil,nil,nil,nil,nil,nil");
}

TEST_F(PreloadModules, LuasocketLuaModulesWork) {
    // parse returns a table. Its host field comes back in quotes because eval renders Lua strings
    // quoted.
    EXPECT_EQ(eval("return require('socket.url').parse('http://example.test:81/a/b?c=1').host"), "\"example.test\"");
    // The extra parentheses keep only the first of b64's results, so eval returns one string and
    // not a comma-joined list.
    EXPECT_EQ(eval("return (require('mime').b64('client'))"), "\"Y2xpZW50\"");
    EXPECT_EQ(eval("return type(require('socket').gettime())"), "\"number\"");
    // The pump moves every chunk of the string source into the table sink, so concatenating the
    // table gives back "abc".
    EXPECT_EQ(eval("local t = {} local sink = require('ltn12').sink.table(t)\n"
                   "require('ltn12').pump.all(require('ltn12').source.string('abc'), sink)\n"
                   "return table.concat(t)"),
              "\"abc\"");
    EXPECT_EQ(eval("return type(require('socket.http').request)"), "\"function\"");
}

TEST_F(PreloadModules, PackExtendsTheStringLibrary) {
    // require('pack') yields true, not a module table. Its work shows in string.pack and
    // string.unpack being functions afterwards.
    EXPECT_EQ(eval("return require('pack'), type(string.pack), type(string.unpack)"), "true,\"function\",\"function\"");
}

TEST_F(PreloadModules, LfsAndCoresAreThePublishedOnes) {
    EXPECT_EQ(eval("return type(require('lfs').currentdir())"), "\"string\"");
    EXPECT_EQ(eval("return type(require('socket.core').tcp)"), "\"function\"");
    // Decoding the text that mime.b64 produced above gives back "client", so the core decoder and
    // the Lua wrapper agree.
    EXPECT_EQ(eval("return (require('mime.core').unb64('Y2xpZW50'))"), "\"client\"");
}

}  // namespace
