// Fuzzes the command line: splitting any wide text, rebuilding split arguments so that they split
// back unchanged, the options parser on the narrowed arguments, and the OEM conversion.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Tarvelon.h"
#include "base/Log.h"
#include "platform/win32/Win32.h"
#include "simulator/ProjectConfig.h"

namespace {

std::vector<std::wstring> split(const std::wstring& text) {
    int count = 0;
    LPWSTR* argv = CommandLineToArgvW(text.c_str(), &count);
    std::vector<std::wstring> args;
    if (argv == nullptr) std::abort();
    for (int i = 0; i < count; ++i) args.emplace_back(argv[i]);
    LocalFree(argv);
    return args;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = [] {
        cocos2d::setLogToConsole(false);
        return true;
    }();
    (void)quiet;

    // Raw wide units, surrogates and out-of-range values included; no zero inside.
    std::wstring text;
    for (size_t i = 0; i + sizeof(wchar_t) <= size; i += sizeof(wchar_t)) {
        wchar_t unit;
        std::memcpy(&unit, data + i, sizeof unit);
        if (unit != 0) text += unit;
    }
    std::vector<std::wstring> args = split(text);
    if (args.empty()) std::abort();

    // Everything after the program name survives a rebuild.
    std::vector<std::wstring> rebuilt = args;
    rebuilt[0] = L"client";
    if (split(BuildCommandLineW(rebuilt)) != rebuilt) std::abort();
    std::vector<std::wstring> rest(args.begin() + 1, args.end());
    if (split(L"client " + BuildArgumentsW(rest)) != rebuilt) std::abort();

    // As the host reads them: the low 8 bits of each unit, then the options.
    std::vector<std::string> narrow;
    for (const auto& arg : args) {
        std::string n;
        for (wchar_t c : arg) n += static_cast<char>(c & 0xFF);
        narrow.push_back(n);
    }
    ProjectConfig config;
    config.parseCommandLine(narrow);
    config.dump();
    (void)config.getDebugLogFilePath();

    (void)wstringToString(text.c_str());
    return 0;
}
