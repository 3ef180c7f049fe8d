// WM_COPYDATA between processes: a window that listens gets a local socket, private to the user
// who runs it, through which other processes of that user send it copy-data messages.
#pragma once

#include <sys/types.h>

#include <string>

#include "platform/win32/Win32.h"

namespace win32 {

// The most payload bytes one copy-data message may carry; a larger one is dropped.
constexpr DWORD kMaxCopyDataSize = 64 * 1024;

// Where process pid listens: "client-copydata-<pid>.sock" in $XDG_RUNTIME_DIR, or in a folder
// "client-<uid>" of /tmp that only the user may enter. Empty when neither can be had safely.
std::string copyDataSocketPath(pid_t pid);

// Opens (TRUE) or closes (FALSE) the process's copy-data socket for window. Messages that
// arrive are handed to the window's procedure as WM_COPYDATA whenever its view polls its events
// (headless views too), with lpData followed by a zero byte. Only one window of a process
// listens at a time. False when the socket cannot be made.
BOOL ListenForCopyData(HWND window, BOOL listen);

// Handles every message waiting for the listening window without blocking: what the view's poll
// runs. Messages from another user, malformed or over kMaxCopyDataSize are dropped unread.
void PollCopyData();

// The sending side of SendMessageW(WM_COPYDATA) across processes: delivers data to the window
// that process pid listens with and returns its procedure's result in *result. False when it
// could not be delivered (no such listener, too large, or no answer within the timeout).
BOOL SendCopyData(pid_t pid, const COPYDATASTRUCT& data, LRESULT* result = nullptr, int timeoutMs = 5000);

}  // namespace win32
