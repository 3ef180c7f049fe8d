// The client process with encrypted scripts: a copy of build/bin/client in a scratch folder runs
// an encrypted src/tarvelonMain.lua that requires an encrypted module.
#include "ChunkTestKit.h"
#include "TestArchives.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

using namespace chunktest;

namespace {

// Copies the client into the folder (it finds src/ beside itself) and runs it headless there.
// Returns the exit status, or -1 when it did not exit normally.
int runClientIn(const ScratchDir& dir) {
    const std::filesystem::path client = std::filesystem::path(CLIENT_BINARY_DIR) / "bin" / "client";
    std::filesystem::copy_file(client, dir.file("client"), std::filesystem::copy_options::overwrite_existing);
    const std::string command = "cd '" + dir.file("") + "' && CLIENT_HEADLESS=1 timeout 60 ./client > client.log 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

const char kStartScript[] =
    "local m = require('app.greeting')\n"
    "local f = io.open('out.txt', 'w') f:write(m.text()) f:close()\n"
    "os.exit(0)\n";
const char kModule[] = "return { text = function() return 'hello from an encrypted module' end }\n";

}  // namespace

TEST(ClientProcess, RunsAnEncryptedStartScriptThatRequiresAnEncryptedModule) {
    ScratchDir dir;
    writeFile(dir.file("src/tarvelonMain.lua"), markedChunk(kStartScript));
    writeFile(dir.file("src/app/greeting.luac"), prefixedChunk("\xEF\xBB\xBF" + std::string(kModule)));
    ASSERT_EQ(0, runClientIn(dir)) << readFile(dir.file("client.log"));
    EXPECT_EQ(readFile(dir.file("out.txt")), "hello from an encrypted module") << readFile(dir.file("client.log"));
}

TEST(ClientProcess, ModuleThatDoesNotDecryptFailsTheRequireWithItsName) {
    ScratchDir dir;
    writeFile(dir.file("src/tarvelonMain.lua"),
              markedChunk("local ok, err = pcall(require, 'app.greeting')\n"
                          "local f = io.open('out.txt', 'w') f:write(tostring(ok), '|', err) f:close()\n"
                          "os.exit(0)\n"));
    writeFile(dir.file("src/app/greeting.luac"), markedChunk(kModule, secondKey()));
    ASSERT_EQ(0, runClientIn(dir)) << readFile(dir.file("client.log"));
    const std::string out = readFile(dir.file("out.txt"));
    EXPECT_EQ(out.rfind("false|", 0), 0u) << out;
    EXPECT_NE(out.find("could not be decrypted"), std::string::npos) << out;
    EXPECT_NE(out.find("greeting"), std::string::npos) << out;
}
