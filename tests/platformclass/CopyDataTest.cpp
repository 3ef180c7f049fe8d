// Copy-data from other processes: a sender of the same user reaches the window's procedure
// through the process's socket; malformed, oversized or foreign messages are dropped and the
// listening side never waits for a sender.
#include <gtest/gtest.h>

#include <sys/fsuid.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>

#include "HostWindow.h"
#include "platform/win32/CopyData.h"

using namespace hostwindow;

namespace {

// Exit codes of the sending child.
constexpr int kDelivered = 0;
constexpr int kDropped = 1;  // the listener closed the connection without an answer
constexpr int kFailed = 2;   // could not even connect

// A raw connection to the parent's socket: sends bytes, then waits for the answer.
int sendRaw(const std::string& bytes, std::string path = std::string()) {
    if (path.empty()) path = win32::copyDataSocketPath(getppid());
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const int fd = socket(AF_UNIX, SOCK_SEQPACKET, 0);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return kFailed;
    if (!bytes.empty() && send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(bytes.size()))
        return kFailed;
    LRESULT answer = 0;
    const ssize_t n = recv(fd, &answer, sizeof answer, 0);
    close(fd);
    return n == sizeof answer ? kDelivered : kDropped;
}

std::string packet(uint64_t type, uint32_t declared, const std::string& data, uint32_t reserved = 0) {
    std::string bytes(16, '\0');
    std::memcpy(&bytes[0], &type, 8);
    std::memcpy(&bytes[8], &declared, 4);
    std::memcpy(&bytes[12], &reserved, 4);
    return bytes + data;
}

int sendText(ULONG_PTR type, const std::string& data) {
    COPYDATASTRUCT message = {type, static_cast<DWORD>(data.size()), const_cast<char*>(data.data())};
    return win32::SendCopyData(getppid(), message) ? kDelivered : kDropped;
}

class CopyData : public HeadlessHost {
protected:
    void SetUp() override {
        HeadlessHost::SetUp();
        ASSERT_TRUE(win32::ListenForCopyData(window->hwnd(), TRUE));
    }
    void TearDown() override {
        win32::ListenForCopyData(window->hwnd(), FALSE);
        HeadlessHost::TearDown();
    }

    // Runs body in another process while this one keeps its frames going; the child's result.
    int fromAnotherProcess(const std::function<int()>& body) {
        std::fflush(nullptr);
        const pid_t child = fork();
        if (child == 0) _exit(body());
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        int status = 0;
        for (;;) {
            window->view()->pollEvents();  // the poll every frame makes
            if (waitpid(child, &status, WNOHANG) == child) break;
            if (std::chrono::steady_clock::now() > giveUp) {
                kill(child, SIGKILL);
                waitpid(child, &status, 0);
                ADD_FAILURE() << "the sender never finished";
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::vector<std::string> copiedTexts() const {
        std::vector<std::string> texts;
        for (const Seen& seen : g_outer) {
            if (seen.message == WM_COPYDATA) texts.push_back(std::to_string(seen.copyType) + ":" + seen.copyText);
        }
        return texts;
    }
};

TEST_F(CopyData, SocketIsPrivateToTheUser) {
    const std::string path = win32::copyDataSocketPath(getpid());
    ASSERT_FALSE(path.empty());
    struct stat info;
    ASSERT_EQ(lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & 077, 0u);
    const std::string folder = path.substr(0, path.rfind('/'));
    ASSERT_EQ(lstat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, geteuid());
    EXPECT_EQ(info.st_mode & 077, 0u);

    win32::ListenForCopyData(window->hwnd(), FALSE);
    EXPECT_NE(lstat(path.c_str(), &info), 0) << "the socket outlived its listener";
}

TEST_F(CopyData, SocketsOfEndedClientsAreCleanedUp) {
    // A pid that is surely gone: a child that has been reaped.
    const pid_t gone = fork();
    if (gone == 0) _exit(0);
    waitpid(gone, nullptr, 0);
    const std::string stale = win32::copyDataSocketPath(gone);
    const int fd = socket(AF_UNIX, SOCK_SEQPACKET, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, stale.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(fd);
    // A file of that name that is no socket is not ours to remove.
    const std::string other = stale + ".note";
    std::fclose(std::fopen(other.c_str(), "w"));

    win32::ListenForCopyData(window->hwnd(), FALSE);
    ASSERT_TRUE(win32::ListenForCopyData(window->hwnd(), TRUE));
    struct stat info;
    EXPECT_NE(lstat(stale.c_str(), &info), 0);
    EXPECT_EQ(lstat(other.c_str(), &info), 0);
    std::remove(other.c_str());
}

TEST_F(CopyData, MessagesOfAnotherProcessReachTheProcedure) {
    EXPECT_EQ(fromAnotherProcess([] { return sendText(1, std::string("hello\0", 6)); }), kDelivered);
    // Not terminated: the procedure still reads exactly the bytes sent.
    EXPECT_EQ(fromAnotherProcess([] { return sendText(1, "abc"); }), kDelivered);
    // Not text: read up to its first zero, nothing beyond.
    EXPECT_EQ(fromAnotherProcess([] { return sendText(7, std::string("\xff\0A", 3)); }), kDelivered);
    EXPECT_EQ(fromAnotherProcess([] { return sendText(1, ""); }), kDelivered);
    const std::vector<std::string> expected = {"1:hello", "1:abc", "7:\xff", "1:"};
    EXPECT_EQ(copiedTexts(), expected);
}

TEST_F(CopyData, BadMessagesAreDroppedAndTheNextOneStillArrives) {
    struct Case {
        const char* what;
        std::function<int()> send;
    };
    const Case cases[] = {
        {"shorter than its header", [] { return sendRaw("abc"); }},
        {"length that disagrees", [] { return sendRaw(packet(1, 10, "abc")); }},
        {"reserved field set", [] { return sendRaw(packet(1, 3, "abc", 9)); }},
        {"one byte too long",
         [] { return sendRaw(packet(1, win32::kMaxCopyDataSize + 1, std::string(win32::kMaxCopyDataSize + 1, 'x'))); }},
        {"much too long", [] { return sendRaw(packet(1, 1 << 20, std::string(1 << 20, 'x'))); }},
        {"nothing at all", [] { return sendRaw(""); }},
    };
    for (const Case& c : cases) {
        const int result = fromAnotherProcess(c.send);
        EXPECT_NE(result, kDelivered) << c.what;
        EXPECT_TRUE(copiedTexts().empty()) << c.what;
    }
    // The sender's side refuses what the listener would drop.
    std::string big(win32::kMaxCopyDataSize + 1, 'x');
    COPYDATASTRUCT tooBig = {1, static_cast<DWORD>(big.size()), &big[0]};
    EXPECT_FALSE(win32::SendCopyData(getpid(), tooBig));

    // The largest message passes whole.
    EXPECT_EQ(fromAnotherProcess([] { return sendText(1, std::string(win32::kMaxCopyDataSize, 'y')); }), kDelivered);
    ASSERT_EQ(copiedTexts().size(), 1u);
    EXPECT_EQ(copiedTexts()[0].size(), 2 + win32::kMaxCopyDataSize);
}

TEST_F(CopyData, ASilentSenderDoesNotHoldUpTheOthers) {
    const int result = fromAnotherProcess([] {
        const std::string path = win32::copyDataSocketPath(getppid());
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        std::vector<int> idle;
        for (int i = 0; i < 20; ++i) {
            const int fd = socket(AF_UNIX, SOCK_SEQPACKET, 0);
            if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) idle.push_back(fd);
        }
        // The idle ones have taken the waiting places: this one is let go, not queued forever.
        sendText(1, "crowded");
        for (int fd : idle) close(fd);
        return sendText(1, "after the crowd");
    });
    EXPECT_EQ(result, kDelivered);
    const std::vector<std::string> texts = copiedTexts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), "1:after the crowd");
}

TEST_F(CopyData, SendersOfAnotherUserAreRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to send as another user";
    const int result = fromAnotherProcess([] {
        const std::string path = win32::copyDataSocketPath(getppid());
        // Another user who may still reach the socket file (file access as root): only the
        // check of the peer's user stands in the way.
        if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 0) != 0) return kFailed + 10;
        setfsuid(0);
        return sendRaw(packet(1, 15, "from a stranger"), path);
    });
    EXPECT_EQ(result, kDropped);
    EXPECT_TRUE(copiedTexts().empty());
    EXPECT_EQ(fromAnotherProcess([] { return sendText(1, "from a friend"); }), kDelivered);
    EXPECT_EQ(copiedTexts(), std::vector<std::string>{"1:from a friend"});
}

TEST_F(CopyData, NoListenerNoDelivery) {
    win32::ListenForCopyData(window->hwnd(), FALSE);
    EXPECT_EQ(fromAnotherProcess([] { return sendText(1, "anyone?"); }), kDropped);
    EXPECT_FALSE(win32::ListenForCopyData(nullptr, TRUE));
}

}  // namespace
