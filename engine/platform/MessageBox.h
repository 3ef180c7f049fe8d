// The engine's message box: a modal dialog when a display is there, a log line otherwise.
// The dialog is xmessage (x11-utils), started without a shell; without it the text is logged.
#pragma once

#include <string>
#include <vector>

namespace cocos2d {

// Shows msg under title and returns when the user has closed the dialog. Headless, or when no
// dialog can be shown, logs "<title>: <msg>" instead. Null texts count as empty.
void MessageBox(const char* msg, const char* title);

namespace messagebox {

// The dialog program's argument vector for a title; the message itself goes to its standard
// input, so no text of it is ever read as an option.
std::vector<std::string> dialogArguments(const std::string& title);

// Starts argv (argv[0] looked up on PATH, no shell) with input on its standard input and waits
// until it ends. True when it ran and exited with status 0.
bool runDialog(const std::vector<std::string>& argv, const std::string& input);

}  // namespace messagebox

}  // namespace cocos2d
