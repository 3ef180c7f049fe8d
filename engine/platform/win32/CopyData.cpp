// The copy-data socket: SOCK_SEQPACKET keeps each message whole; the listening side never blocks,
// checks the peer's user before it reads a byte, and keeps only a few connections waiting.
#include "platform/win32/CopyData.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <dirent.h>
#include <signal.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/Log.h"
#include "platform/GLView.h"

namespace {

// What travels: this header, then cbData bytes. The answer is the procedure's LRESULT.
struct Header {
    uint64_t dwData;
    uint32_t cbData;
    uint32_t reserved;  // 0
};

constexpr size_t kMaxWaiting = 8;
// A sender that connects and then says nothing is let go after this long.
constexpr auto kWaitLimit = std::chrono::seconds(5);

struct Waiting {
    int fd;
    std::chrono::steady_clock::time_point since;
};

struct Listener {
    HWND window = nullptr;
    int fd = -1;
    std::string path;
    std::vector<Waiting> waiting;

    ~Listener() { stop(); }

    void stop() {
        for (const Waiting& w : waiting) ::close(w.fd);
        waiting.clear();
        if (fd >= 0) {
            ::close(fd);
            ::unlink(path.c_str());
        }
        fd = -1;
        window = nullptr;
        path.clear();
    }
};

Listener& listener() {
    static Listener instance;
    return instance;
}

// A folder that is ours alone: nobody else may list it, enter it or put a socket in it.
bool privateFolder(const std::string& folder) {
    struct stat info;
    return lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid() &&
           (info.st_mode & 077) == 0;
}

std::string socketFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/' && privateFolder(runtime)) return runtime;
    const std::string folder = "/tmp/client-" + std::to_string(geteuid());
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return std::string();
    return privateFolder(folder) ? folder : std::string();
}

// Sockets left by clients that were killed before they could remove theirs.
void removeStaleSockets(const std::string& folder) {
    static const std::string prefix = "client-copydata-";
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        const long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
        struct stat info;
        const std::string path = folder + "/" + name;
        if (pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH && lstat(path.c_str(), &info) == 0 &&
            S_ISSOCK(info.st_mode))
            ::unlink(path.c_str());
    }
    closedir(dir);
}

bool socketAddress(const std::string& path, sockaddr_un* address) {
    std::memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address->sun_path) return false;
    std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
    return true;
}

bool fromSameUser(int fd) {
    ucred peer;
    socklen_t size = sizeof peer;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof peer && peer.uid == geteuid();
}

void serveWaiting(Listener& l);

void acceptWaiting(Listener& l) {
    for (;;) {
        const int fd = accept4(l.fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) return;
        if (!fromSameUser(fd)) {
            cocos2d::log("copy-data: refused a sender of another user");
            ::close(fd);
            continue;
        }
        // Full: those that have hung up since the last look make room first.
        if (l.waiting.size() >= kMaxWaiting) serveWaiting(l);
        if (l.fd < 0 || l.waiting.size() >= kMaxWaiting) {
            ::close(fd);
        } else {
            l.waiting.push_back({fd, std::chrono::steady_clock::now()});
        }
    }
}

// Reads one message from fd and hands it to the window. False while nothing has arrived yet.
bool serve(int fd, HWND window) {
    // One byte more than the largest message, so that a larger one shows itself by filling it.
    static std::vector<char> buffer(sizeof(Header) + win32::kMaxCopyDataSize + 1);
    const ssize_t n = recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return false;
    if (n <= 0) return true;
    const size_t size = static_cast<size_t>(n);
    Header header;
    if (size == buffer.size()) {
        cocos2d::log("copy-data: dropped a message over %u bytes", static_cast<unsigned>(win32::kMaxCopyDataSize));
        return true;
    }
    if (size < sizeof header) {
        cocos2d::log("copy-data: dropped a malformed message");
        return true;
    }
    std::memcpy(&header, buffer.data(), sizeof header);
    if (header.reserved != 0 || header.cbData != size - sizeof header) {
        cocos2d::log("copy-data: dropped a malformed message");
        return true;
    }
    // A zero byte after the data: a procedure that reads it as text stops there at the latest.
    std::vector<char> data(buffer.data() + sizeof header, buffer.data() + size);
    data.push_back('\0');
    COPYDATASTRUCT message = {static_cast<ULONG_PTR>(header.dwData), header.cbData, data.data()};
    const LRESULT result = SendMessageW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&message));
    send(fd, &result, sizeof result, MSG_DONTWAIT | MSG_NOSIGNAL);
    return true;
}

// Serves every waiting sender whose message has come, and lets go of those that said nothing
// for too long. The procedure may run scripts that stop or restart listening, so the list is
// taken out while it runs.
void serveWaiting(Listener& l) {
    std::vector<Waiting> waiting;
    waiting.swap(l.waiting);
    const HWND window = l.window;
    const auto now = std::chrono::steady_clock::now();
    std::vector<Waiting> still;
    for (const Waiting& w : waiting) {
        if (serve(w.fd, window) || now - w.since > kWaitLimit)
            ::close(w.fd);
        else
            still.push_back(w);
    }
    const bool sameListener = l.fd >= 0 && l.window == window;
    for (const Waiting& w : still) {
        if (sameListener)
            l.waiting.push_back(w);
        else
            ::close(w.fd);
    }
}

}  // namespace

namespace win32 {

std::string copyDataSocketPath(pid_t pid) {
    const std::string folder = socketFolder();
    if (folder.empty()) return std::string();
    std::string path = folder + "/client-copydata-" + std::to_string(pid) + ".sock";
    sockaddr_un address;
    return socketAddress(path, &address) ? path : std::string();
}

BOOL ListenForCopyData(HWND window, BOOL listen) {
    Listener& l = listener();
    if (!listen) {
        if (l.window == window) l.stop();
        return TRUE;
    }
    cocos2d::GLView* view = viewForWindow(window);
    if (view == nullptr) return FALSE;
    if (l.window == window && l.fd >= 0) return TRUE;
    l.stop();

    const std::string path = copyDataSocketPath(getpid());
    sockaddr_un address;
    if (!socketAddress(path, &address)) return FALSE;
    removeStaleSockets(path.substr(0, path.rfind('/')));
    // What a socket of this name can be: one left by an earlier process that had our pid.
    struct stat info;
    if (lstat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode)) ::unlink(path.c_str());
    const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return FALSE;
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || chmod(path.c_str(), 0600) != 0 ||
        ::listen(fd, 16) != 0) {
        ::close(fd);
        ::unlink(path.c_str());
        return FALSE;
    }
    l.window = window;
    l.fd = fd;
    l.path = path;
    view->setPollHandler(&PollCopyData);
    return TRUE;
}

void PollCopyData() {
    Listener& l = listener();
    if (l.fd < 0) return;
    if (!IsWindow(l.window)) {
        l.stop();
        return;
    }
    // Those that have left free their places before newcomers are let in; newcomers are served
    // at once, since their message has usually arrived with them.
    serveWaiting(l);
    if (l.fd >= 0) {
        acceptWaiting(l);
        serveWaiting(l);
    }
}

BOOL SendCopyData(pid_t pid, const COPYDATASTRUCT& data, LRESULT* result, int timeoutMs) {
    if (data.cbData > kMaxCopyDataSize || (data.cbData > 0 && data.lpData == nullptr)) return FALSE;
    sockaddr_un address;
    if (!socketAddress(copyDataSocketPath(pid), &address)) return FALSE;
    const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0) return FALSE;
    BOOL delivered = FALSE;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        const Header header = {static_cast<uint64_t>(data.dwData), data.cbData, 0};
        std::vector<char> packet(sizeof header + data.cbData);
        std::memcpy(packet.data(), &header, sizeof header);
        if (data.cbData > 0) std::memcpy(packet.data() + sizeof header, data.lpData, data.cbData);
        pollfd answer = {fd, POLLIN, 0};
        LRESULT value = 0;
        if (send(fd, packet.data(), packet.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(packet.size()) &&
            poll(&answer, 1, timeoutMs) == 1 && recv(fd, &value, sizeof value, 0) == sizeof value) {
            delivered = TRUE;
            if (result != nullptr) *result = value;
        }
    }
    ::close(fd);
    return delivered;
}

}  // namespace win32
