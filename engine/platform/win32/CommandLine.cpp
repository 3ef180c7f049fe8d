// The process command line: its storage, the shell's splitting rules (CommandLineToArgvW) and
// the quoting that makes an argument vector split back into itself.
#include <cstdlib>
#include <cstring>

#include "platform/win32/Win32.h"

// Set by SetProcessCommandLineW. __wargv is a block from CommandLineToArgvW and is freed when it
// is replaced.
int __argc = 0;
wchar_t** __wargv = nullptr;

namespace {

std::wstring& storedCommandLine() {
    // Built on first use, so GetCommandLineW returns an empty string before SetProcessCommandLineW
    // is called.
    static std::wstring text;
    return text;
}

bool isBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

// The program name ends at the first blank, or is quoted with no escapes at all.
size_t splitProgramName(const std::wstring& text, std::vector<std::wstring>& out) {
    // Example: "\"C:\\My App\\a.exe\" x" gives the name C:\My App\a.exe and resumes after the
    // closing quote. An unclosed quote takes the rest of the text.
    size_t i = 0;
    std::wstring name;
    if (!text.empty() && text[0] == L'"') {
        size_t close = text.find(L'"', 1);
        size_t end = close == std::wstring::npos ? text.size() : close;
        name = text.substr(1, end - 1);
        i = close == std::wstring::npos ? text.size() : close + 1;
    } else {
        while (i < text.size() && !isBlank(text[i])) name += text[i++];
    }
    out.push_back(name);
    return i;
}

// Backslashes are literal unless a quote follows them: then each pair gives one backslash and an
// odd one escapes the quote. Inside quotes, a doubled quote is a literal quote.
void splitArguments(const std::wstring& text, size_t i, std::vector<std::wstring>& out) {
    for (;;) {
        while (i < text.size() && isBlank(text[i])) ++i;
        if (i >= text.size()) return;
        std::wstring arg;
        bool quoted = false;
        while (i < text.size() && (quoted || !isBlank(text[i]))) {
            wchar_t c = text[i];
            // Example: three backslashes and then a quote give one backslash and a literal quote.
            // Four backslashes and then a quote give two backslashes and toggle quoting.
            if (c == L'\\') {
                size_t count = 0;
                while (i < text.size() && text[i] == L'\\') {
                    ++count;
                    ++i;
                }
                if (i < text.size() && text[i] == L'"') {
                    arg.append(count / 2, L'\\');
                    if (count % 2 == 1) {
                        arg += L'"';
                        ++i;
                    }
                } else {
                    arg.append(count, L'\\');
                }
            } else if (c == L'"') {
                // A doubled quote inside quotes gives one quote and stays inside. Outside quotes,
                // "" just opens and closes again.
                if (quoted && i + 1 < text.size() && text[i + 1] == L'"') {
                    arg += L'"';
                    i += 2;
                } else {
                    quoted = !quoted;
                    ++i;
                }
            } else {
                arg += c;
                ++i;
            }
        }
        // An argument made only of quotes, such as "", is pushed as an empty string.
        out.push_back(arg);
    }
}

std::vector<std::wstring> splitCommandLine(const std::wstring& text) {
    std::vector<std::wstring> out;
    splitArguments(text, splitProgramName(text, out), out);
    return out;
}

// One block: the pointer table (with a closing null) followed by the texts.
LPWSTR* packArguments(const std::vector<std::wstring>& args) {
    // The layout is size()+1 pointers, then each text with its terminator. For example, "a" and
    // "bc" take 3 pointers and then 5 wchar_t. A single free releases it all.
    size_t tableBytes = (args.size() + 1) * sizeof(LPWSTR);
    size_t textUnits = 0;
    for (const auto& arg : args) textUnits += arg.size() + 1;
    char* block = static_cast<char*>(std::malloc(tableBytes + textUnits * sizeof(wchar_t)));
    if (block == nullptr) return nullptr;
    LPWSTR* table = reinterpret_cast<LPWSTR*>(block);
    wchar_t* text = reinterpret_cast<wchar_t*>(block + tableBytes);
    for (size_t n = 0; n < args.size(); ++n) {
        table[n] = text;
        std::memcpy(text, args[n].c_str(), (args[n].size() + 1) * sizeof(wchar_t));
        text += args[n].size() + 1;
    }
    table[args.size()] = nullptr;
    return table;
}

void quoteArgument(const std::wstring& arg, std::wstring& out) {
    // Arguments without blanks or quotes go as they are. An empty argument is quoted so that it
    // comes back as "".
    if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) {
        out += arg;
        return;
    }
    out += L'"';
    size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote are doubled, and one more escapes the quote, so a\"b becomes
        // "a\\\"b". Elsewhere they stay literal.
        if (c == L'"')
            out.append(backslashes * 2 + 1, L'\\');
        else
            out.append(backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, L'\\');
    out += L'"';
}

}  // namespace

// Points into the stored text, which stays valid until the next SetProcessCommandLineW.
LPWSTR GetCommandLineW() { return &storedCommandLine()[0]; }

void SetProcessCommandLineW(const std::wstring& commandLine) {
    storedCommandLine() = commandLine;
    // The old table is freed before it is replaced; LocalFree passes a null pointer to std::free,
    // where it does nothing.
    LocalFree(__wargv);
    int count = 0;
    __wargv = CommandLineToArgvW(storedCommandLine().c_str(), &count);
    __argc = __wargv ? count : 0;
}

std::wstring BuildArgumentsW(const std::vector<std::wstring>& arguments) {
    std::wstring out;
    for (const auto& argument : arguments) {
        if (&argument != &arguments.front()) out += L' ';
        quoteArgument(argument, out);
    }
    return out;
}

std::wstring BuildCommandLineW(const std::vector<std::wstring>& arguments) {
    if (arguments.empty()) return std::wstring();
    const std::wstring& program = arguments[0];
    // The program name is only wrapped in quotes, with no escapes, matching how splitProgramName
    // reads it back.
    bool quote = program.empty() || program.find_first_of(L" \t") != std::wstring::npos;
    std::wstring out = quote ? L"\"" + program + L"\"" : program;
    if (arguments.size() > 1)
        out += L' ' + BuildArgumentsW(std::vector<std::wstring>(arguments.begin() + 1, arguments.end()));
    return out;
}

LPWSTR* CommandLineToArgvW(LPCWSTR commandLine, int* numArgs) {
    if (numArgs == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::vector<std::wstring> args;
    // A null or empty command line gives the module path as the only argument.
    if (commandLine == nullptr || *commandLine == 0) {
        wchar_t path[MAX_PATH] = {0};
        GetModuleFileNameW(nullptr, path, MAX_PATH);
        args.emplace_back(path);
    } else {
        args = splitCommandLine(commandLine);
    }
    LPWSTR* table = packArguments(args);
    if (table == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    *numArgs = static_cast<int>(args.size());
    return table;
}

// Always returns null.
HLOCAL LocalFree(HLOCAL memory) {
    std::free(memory);
    return nullptr;
}
