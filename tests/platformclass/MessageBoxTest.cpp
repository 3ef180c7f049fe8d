// The engine's message box: the dialog gets its text whole through its standard input, a missing
// or failing dialog is reported, and a dialog that never reads cannot take the game down.
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "base/Log.h"
#include "platform/MessageBox.h"

using namespace cocos2d::messagebox;

namespace {

TEST(MessageBox, TextGoesToTheDialogsInputNotItsOptions) {
    const std::vector<std::string> args = dialogArguments("-title x");
    ASSERT_GE(args.size(), 3u);
    EXPECT_EQ(args.front(), "xmessage");
    EXPECT_EQ(args[args.size() - 2], "-file");
    EXPECT_EQ(args.back(), "-");
    // The title is one argument of its own, whatever it says.
    int titles = 0;
    for (size_t i = 0; i + 1 < args.size(); ++i) titles += args[i] == "-title" && args[i + 1] == "-title x";
    EXPECT_EQ(titles, 1);
}

TEST(MessageBox, DialogReceivesTheWholeText) {
    char path[] = "/tmp/messagebox-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    const std::string text = "-bg red\nsecond line \xe4\xbd\xa0\n" + std::string(200000, 'x');
    EXPECT_TRUE(runDialog({"cp", "/dev/stdin", path}, text)) << "cp stands in for the dialog";
    std::ifstream in(path, std::ios::binary);
    std::stringstream read;
    read << in.rdbuf();
    EXPECT_EQ(read.str().size(), text.size());
    EXPECT_TRUE(read.str() == text);
    std::remove(path);
}

TEST(MessageBox, MissingOrFailingDialogsAreReported) {
    EXPECT_FALSE(runDialog({}, "text"));
    EXPECT_FALSE(runDialog({"no-such-dialog-program-here"}, "text"));
    EXPECT_FALSE(runDialog({"false"}, "text"));
    // Exits without reading a large text: the broken pipe must not end this process.
    EXPECT_TRUE(runDialog({"true"}, std::string(1 << 20, 'y')));
    EXPECT_TRUE(runDialog({"true"}, ""));
}

// The pid of a child of this process running the named program, 0 when there is none.
pid_t findChild(const std::string& program) {
    pid_t found = 0;
    DIR* proc = opendir("/proc");
    if (proc == nullptr) return 0;
    while (dirent* entry = readdir(proc)) {
        const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
        if (pid <= 0) continue;
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        std::getline(stat, line);
        // "pid (comm) state ppid ...": the name may hold spaces, so read around its parentheses.
        const size_t open = line.find('(');
        const size_t close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close < open) continue;
        std::istringstream rest(line.substr(close + 1));
        std::string state;
        long parent = 0;
        rest >> state >> parent;
        if (line.substr(open + 1, close - open - 1) == program && parent == getpid()) {
            found = pid;
            break;
        }
    }
    closedir(proc);
    return found;
}

bool onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0) return true;
    }
    return false;
}

TEST(MessageBox, WaitsForARealDialogOnADisplay) {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') GTEST_SKIP() << "no display (run the suite under xvfb-run -a)";
    if (!onPath("xmessage")) GTEST_SKIP() << "xmessage (x11-utils) is not installed";
    const char* headless = std::getenv("CLIENT_HEADLESS");
    const std::string savedHeadless = headless ? headless : "";
    unsetenv("CLIENT_HEADLESS");

    std::vector<std::string> lines;
    cocos2d::LogSink previous = cocos2d::setLogSink([&lines](const std::string& line) { lines.push_back(line); });

    // Nobody clicks here: a watcher closes the dialog once it is up, as a user would.
    std::atomic<bool> returned{false};
    std::atomic<pid_t> seen{0};
    std::thread watcher([&] {
        while (!returned) {
            if (const pid_t dialog = findChild("xmessage")) {
                seen = dialog;
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                kill(dialog, SIGTERM);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    cocos2d::MessageBox("modal text", "title");
    returned = true;
    watcher.join();

    cocos2d::setLogSink(previous);
    if (headless != nullptr) setenv("CLIENT_HEADLESS", savedHeadless.c_str(), 1);
    EXPECT_NE(seen.load(), 0) << "no dialog was started";
    EXPECT_EQ(findChild("xmessage"), 0) << "the call returned before its dialog ended";
    // A dialog closed other than by its button counts as not shown: the text is logged too.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "title: modal text");
}

}  // namespace
