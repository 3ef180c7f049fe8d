// POSIX process entry: turns argv into the wide command line the system would have given the
// client (the program first for the process, without it for the entry function), then calls wWinMain.
#include <string>
#include <vector>

#include "main.h"

int main(int argc, char** argv) {
    // Arguments are bytes in the locale's charset, as the rest of the process reads them.
    std::vector<std::wstring> arguments;
    for (int i = 0; i < argc; ++i) arguments.push_back(win32::multiByteToWide(argv[i], CP_ACP));
    if (arguments.empty()) arguments.emplace_back(L"client");

    SetProcessCommandLineW(BuildCommandLineW(arguments));
    std::wstring commandLine = BuildArgumentsW(std::vector<std::wstring>(arguments.begin() + 1, arguments.end()));
    return wWinMain(nullptr, nullptr, &commandLine[0], 1);
}
