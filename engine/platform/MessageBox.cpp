// Message boxes over xmessage: the text travels through a pipe to the dialog's standard input,
// and the caller waits for the dialog as a modal box makes it wait.
#include "platform/MessageBox.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "base/Log.h"
#include "platform/GLView.h"

extern char** environ;

namespace cocos2d {

namespace {

// Writes everything unless the reader goes away. A dialog that quits before reading closes the
// pipe; the SIGPIPE that causes is held back and discarded so that it cannot end the game.
void writeToDialog(int fd, const std::string& input) {
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    const bool alreadyPending = sigismember(&pending, SIGPIPE) == 1;
    sigset_t previousMask;
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previousMask);

    size_t written = 0;
    while (written < input.size()) {
        const ssize_t n = write(fd, input.data() + written, input.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += static_cast<size_t>(n);
    }

    if (!alreadyPending) {
        sigpending(&pending);
        if (sigismember(&pending, SIGPIPE) == 1) {
            const timespec noWait = {0, 0};
            sigtimedwait(&pipeSignal, nullptr, &noWait);
        }
    }
    pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
}

}  // namespace

namespace messagebox {

std::vector<std::string> dialogArguments(const std::string& title) {
    return {"xmessage", "-center", "-title", title, "-buttons", "OK:0", "-default", "OK", "-file", "-"};
}

bool runDialog(const std::vector<std::string>& argv, const std::string& input) {
    if (argv.empty()) return false;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;

    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[0]);
    if (spawned != 0) {
        close(fds[1]);
        return false;
    }

    writeToDialog(fds[1], input);
    close(fds[1]);

    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace messagebox

void MessageBox(const char* msg, const char* title) {
    const std::string text = msg ? msg : "";
    const std::string caption = title ? title : "";
    if (!GLView::headlessRequested() && messagebox::runDialog(messagebox::dialogArguments(caption), text)) return;
    log("%s: %s", caption.c_str(), text.c_str());
}

}  // namespace cocos2d
