// The Win32 text services: code-page conversion, the command line and its splitting, the module
// file name, the current directory and the screen DPI.
#include <gtest/gtest.h>

#include <ostream>

#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <functional>

#include "../platform/PlatformTestKit.h"
#include "platform/win32/Win32.h"

namespace {

// Converts in two calls: the first has no buffer and only learns the byte count, and the second
// fills a string of exactly that size. A zero count leaves an empty string and skips the second
// call. defaultChar and used are passed to both calls, so a caller can see whether unmappable text
// was replaced.
std::string toBytes(UINT codePage, const std::wstring& wide, const char* defaultChar = nullptr, BOOL* used = nullptr) {
    int size =
        WideCharToMultiByte(codePage, 0, wide.c_str(), static_cast<int>(wide.size()), nullptr, 0, defaultChar, used);
    std::string out(static_cast<size_t>(size), '\0');
    if (size > 0) {
        // The filling call must return the same count as the sizing call. A mismatch is reported,
        // but the helper still returns the string.
        EXPECT_EQ(WideCharToMultiByte(codePage, 0, wide.c_str(), static_cast<int>(wide.size()), &out[0], size,
                                      defaultChar, used),
                  size);
    }
    return out;
}

// Uses the same two-call pattern in the other direction. flags reach both calls, so with
// MB_ERR_INVALID_CHARS a malformed input makes the sizing call return 0 and the result is empty.
std::wstring toWide(UINT codePage, const std::string& bytes, DWORD flags = 0) {
    int size = MultiByteToWideChar(codePage, flags, bytes.c_str(), static_cast<int>(bytes.size()), nullptr, 0);
    // A negative size is clamped to zero before it becomes a length, so the string constructor
    // never sees a huge unsigned count.
    std::wstring out(static_cast<size_t>(size > 0 ? size : 0), L'\0');
    if (size > 0) {
        EXPECT_EQ(MultiByteToWideChar(codePage, flags, bytes.c_str(), static_cast<int>(bytes.size()), &out[0], size),
                  size);
    }
    return out;
}

// One row of the round-trip table: the text in wide form, the bytes it must become in codePage,
// and whether a substitute had to be used.
struct ConversionCase {
    UINT codePage;
    std::wstring wide;
    std::string bytes;
    bool usesDefault;  // the bytes hold the default character for text the charset lacks
};

// gtest prints a parameter through this overload. It shows only the code page and the byte count,
// so raw bytes never reach test names or failure output.
void PrintTo(const ConversionCase& c, std::ostream* os) {
    *os << "code page " << c.codePage << ": " << c.bytes.size() << " bytes";
}

class CodePages : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(CodePages, ConvertWideTextBothWays) {
    const ConversionCase& c = GetParam();
    // UTF-8 gets a null used pointer, so the substitution flag is checked only for the other code
    // pages.
    bool utf8 = c.codePage == CP_UTF8;
    BOOL used = FALSE;
    EXPECT_EQ(toBytes(c.codePage, c.wide, nullptr, utf8 ? nullptr : &used), c.bytes);
    if (!utf8) {
        EXPECT_EQ(used, c.usesDefault ? TRUE : FALSE);
    }
    // Lossy rows skip the return trip: "a?b" would come back as L"a?b", not as the original
    // character.
    if (!c.usesDefault) {
        EXPECT_EQ(toWide(c.codePage, c.bytes), c.wide);
    }
}

// Each row runs ConvertWideTextBothWays once. Only the code page 1252 row holding U+4E2D expects a
// substitute: '?' in the bytes and used set to TRUE.
INSTANTIATE_TEST_SUITE_P(Charsets, CodePages,
                         ::testing::Values(ConversionCase{CP_UTF8, L"plain", "plain", false},
                                           ConversionCase{CP_UTF8, L"h\u00e9llo", "h\xC3\xA9llo", false},
                                           ConversionCase{CP_UTF8, L"\u4e2d\u6587", "\xE4\xB8\xAD\xE6\x96\x87", false},
                                           // A wide unit is a whole code point here: four UTF-8 bytes for one unit.
                                           ConversionCase{CP_UTF8, L"\U0001F600", "\xF0\x9F\x98\x80", false},
                                           ConversionCase{936, L"\u4e2d\u6587", "\xD6\xD0\xCE\xC4", false},
                                           ConversionCase{1252, L"\u20ac5",
                                                          "\x80"
                                                          "5",
                                                          false},
                                           ConversionCase{1252, L"a\u4e2db", "a?b", true},
                                           ConversionCase{28591, L"caf\u00e9", "caf\xE9", false},
                                           ConversionCase{437, L"\u00e9", "\x82", false}));

TEST(CodePage, ReplacesMalformedText) {
    // A lone surrogate is no character: U+FFFD in UTF-8.
    EXPECT_EQ(toBytes(CP_UTF8, std::wstring(1, static_cast<wchar_t>(0xD800))), "\xEF\xBF\xBD");
    // 0x110000 lies past the last Unicode code point, so a wide unit holding it is replaced in the
    // same way.
    EXPECT_EQ(toBytes(CP_UTF8, std::wstring(1, static_cast<wchar_t>(0x110000))), "\xEF\xBF\xBD");
    // A stray 0xFF byte becomes one U+FFFD, and decoding resumes at the next byte, so "b"
    // survives.
    EXPECT_EQ(toWide(CP_UTF8,
                     "a\xFF"
                     "b"),
              L"a\uFFFDb");
    // A truncated multibyte sequence at the end gives one replacement for each leftover byte, two
    // here.
    EXPECT_EQ(toWide(CP_UTF8, "a\xE4\xB8"), L"a\uFFFD\uFFFD");
    EXPECT_EQ(toWide(CP_UTF8, "\xC0\xAF"), L"\uFFFD\uFFFD");                      // overlong
    EXPECT_EQ(toWide(CP_UTF8, "\xED\xA0\x80"), L"\uFFFD\uFFFD\uFFFD");            // a surrogate
    EXPECT_EQ(toWide(CP_UTF8, "\xF4\x90\x80\x80"), L"\uFFFD\uFFFD\uFFFD\uFFFD");  // past U+10FFFF
    // In code page 20127, bytes from 0x80 up become U+FFFD. In the other direction, é becomes '?'.
    EXPECT_EQ(toWide(20127, "a\x80"), L"a\uFFFD");
    EXPECT_EQ(toBytes(20127, L"a\u00e9"), "a?");
    // A supplied default character takes the place of the '?' substitute.
    EXPECT_EQ(toBytes(1252, L"\u4e2d", "*"), "*");

    // The error is cleared first, so the check below sees only what this call sets.
    SetLastError(0);
    // With MB_ERR_INVALID_CHARS, the same malformed input fails outright instead of being
    // replaced.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "a\xFF", 2, nullptr, 0), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
}

TEST(CodePage, CountsTheTerminatorOfZeroTerminatedText) {
    // A length of -1 means zero-terminated text, and the count then includes the terminator: "ab"
    // gives 2 bytes plus 1.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, L"ab", -1, nullptr, 0, nullptr, nullptr), 3);
    // The buffer is prefilled with 'x', so the STREQ below proves the terminator was written.
    char out[3] = {'x', 'x', 'x'};
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, L"ab", -1, out, 3, nullptr, nullptr), 3);
    EXPECT_STREQ(out, "ab");
    wchar_t wide[3];
    // The wide direction follows the same rule: 2 units plus the terminator.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "ab", -1, wide, 3), 3);
    EXPECT_STREQ(wide, L"ab");
}

TEST(CodePage, RefusesBadRequests) {
    char small[2];
    // Each request pairs a call that must return 0 with the last-error code it must leave.
    struct Request {
        const char* what;
        DWORD error;
        std::function<int()> call;
    };
    const Request requests[] = {
        {"small buffer", ERROR_INSUFFICIENT_BUFFER,
         [&] { return WideCharToMultiByte(CP_UTF8, 0, L"abc", -1, small, 2, nullptr, nullptr); }},
        {"zero length", ERROR_INVALID_PARAMETER,
         [] { return WideCharToMultiByte(CP_UTF8, 0, L"abc", 0, nullptr, 0, nullptr, nullptr); }},
        {"no text", ERROR_INVALID_PARAMETER,
         [] { return WideCharToMultiByte(CP_UTF8, 0, nullptr, -1, nullptr, 0, nullptr, nullptr); }},
        {"length below -1", ERROR_INVALID_PARAMETER,
         [] { return WideCharToMultiByte(CP_UTF8, 0, L"abc", -2, nullptr, 0, nullptr, nullptr); }},
        {"size without buffer", ERROR_INVALID_PARAMETER,
         [] { return WideCharToMultiByte(CP_UTF8, 0, L"abc", -1, nullptr, 4, nullptr, nullptr); }},
        // UTF-8 has no default character.
        {"utf-8 default", ERROR_INVALID_PARAMETER,
         [] { return WideCharToMultiByte(CP_UTF8, 0, L"abc", -1, nullptr, 0, "?", nullptr); }},
        {"unknown code page", ERROR_INVALID_PARAMETER,
         [] { return WideCharToMultiByte(99999, 0, L"abc", -1, nullptr, 0, nullptr, nullptr); }},
        {"zero length to wide", ERROR_INVALID_PARAMETER,
         [] { return MultiByteToWideChar(CP_UTF8, 0, "abc", 0, nullptr, 0); }},
    };
    for (const auto& request : requests) {
        // The error is cleared before each request, so a stale code from an earlier request cannot
        // satisfy the next check.
        SetLastError(0);
        EXPECT_EQ(request.call(), 0) << request.what;
        EXPECT_EQ(GetLastError(), request.error) << request.what;
    }
}

TEST(CodePage, OemIsTheCharsetOfTheEnvironmentsLocale) {
    // Empty, C and POSIX names fall back to ANSI_X3.4-1968, and so does a name with an unknown
    // charset. Every spelling of UTF-8 maps to UTF-8, with or without a modifier after '@'.
    const std::pair<const char*, const char*> names[] = {
        {"", "ANSI_X3.4-1968"},      {"C", "ANSI_X3.4-1968"},
        {"POSIX", "ANSI_X3.4-1968"}, {"C.UTF-8", "UTF-8"},
        {"C.utf8", "UTF-8"},         {"en_US.utf8", "UTF-8"},
        {"zh_CN.UTF-8@x", "UTF-8"},  {"xx_XX.NOT-A-SET", "ANSI_X3.4-1968"}};
    for (const auto& name : names) EXPECT_EQ(win32::charsetForLocaleName(name.first), name.second) << name.first;

    // The first of LC_ALL, LC_CTYPE and LANG that is set and non-empty wins. A variable set to
    // empty text does not block the later ones, and if none is set the name stays empty.
    std::string name;
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (name.empty() && value != nullptr) name = value;
    }
    std::string expected = win32::charsetForLocaleName(name);
    // The OEM and ANSI code pages both resolve to this one charset.
    EXPECT_EQ(win32::charsetForCodePage(CP_OEMCP), expected);
    EXPECT_EQ(win32::charsetForCodePage(CP_ACP), expected);
    // ASCII text passes through unchanged in any of the expected charsets.
    EXPECT_EQ(toBytes(CP_OEMCP, L"-workdir /tmp"), "-workdir /tmp");
    std::string e = toBytes(CP_OEMCP, L"\u00e9");
    // Only the two charsets named here get a byte check; any other locale charset skips it.
    if (expected == "UTF-8") {
        EXPECT_EQ(e, "\xC3\xA9");
    } else if (expected == "ANSI_X3.4-1968") {
        EXPECT_EQ(e, "?");
    }
}

struct SplitCase {
    std::wstring commandLine;
    std::vector<std::wstring> args;
};

void PrintTo(const SplitCase& c, std::ostream* os) { *os << win32::wideToMultiByte(c.commandLine); }

class CommandLineSplit : public ::testing::TestWithParam<SplitCase> {};

// Splits text with CommandLineToArgvW and returns the arguments as a vector. A null result gives
// an empty vector. The array is released with a single LocalFree after the strings are copied out.
std::vector<std::wstring> split(const std::wstring& commandLine) {
    int count = -1;
    LPWSTR* argv = CommandLineToArgvW(commandLine.c_str(), &count);
    std::vector<std::wstring> out;
    if (argv == nullptr) return out;
    for (int i = 0; i < count; ++i) out.emplace_back(argv[i]);
    // The array must hold a null entry after the last of count arguments.
    EXPECT_EQ(argv[count], nullptr);
    LocalFree(argv);
    return out;
}

TEST_P(CommandLineSplit, FollowsTheShellsRules) { EXPECT_EQ(split(GetParam().commandLine), GetParam().args); }

// The rows trace the splitting rules. Backslashes are literal unless they come before a quote;
// there each pair gives one backslash and an odd one escapes the quote, so four backslashes and a
// quote give two backslashes and open a quoted span. Inside quotes, a doubled quote gives one
// literal quote and stays quoted. A leading space gives an empty program name, and an unclosed
// quote runs to the end.
INSTANTIATE_TEST_SUITE_P(
    Rules, CommandLineSplit,
    ::testing::Values(SplitCase{L"prog \"abc\" d e", {L"prog", L"abc", L"d", L"e"}},
                      SplitCase{L"prog a\\\\\\b d\"e f\"g h", {L"prog", L"a\\\\\\b", L"de fg", L"h"}},
                      SplitCase{L"prog a\\\\\\\"b c d", {L"prog", L"a\\\"b", L"c", L"d"}},
                      SplitCase{L"prog a\\\\\\\\\"b c\" d e", {L"prog", L"a\\\\b c", L"d", L"e"}},
                      SplitCase{L"prog a\"b\"\" c d", {L"prog", L"ab\" c d"}},
                      SplitCase{L"\"C:\\Program Files\\tv.exe\" -workdir \"D:\\my game\\\\\"",
                                {L"C:\\Program Files\\tv.exe", L"-workdir", L"D:\\my game\\"}},
                      // The program name knows no escapes.
                      SplitCase{L"c:\\dir\\\"x y", {L"c:\\dir\\\"x", L"y"}}, SplitCase{L" leading", {L"", L"leading"}},
                      SplitCase{L"prog \t  ", {L"prog"}}, SplitCase{L"prog \"\" \"\"", {L"prog", L"", L""}},
                      SplitCase{L"prog \"unclosed quote", {L"prog", L"unclosed quote"}}));

TEST(CommandLine, EmptyTextGivesTheExecutable) {
    wchar_t path[MAX_PATH];
    ASSERT_GT(GetModuleFileNameW(nullptr, path, MAX_PATH), 0u);
    // An empty command line splits into one argument: the full module path.
    EXPECT_EQ(split(L""), std::vector<std::wstring>{path});
    int count = 0;
    // Without a count pointer, the call fails with a null result.
    EXPECT_EQ(CommandLineToArgvW(L"x", nullptr), nullptr);
    // A null command line also yields one argument. The array is freed at once, since only count
    // is checked.
    LocalFree(CommandLineToArgvW(nullptr, &count));
    EXPECT_EQ(count, 1);
}

TEST(CommandLine, BuiltTextSplitsBackIntoTheSameArguments) {
    const std::vector<std::vector<std::wstring>> vectors = {
        {L"/opt/tv/client"},
        {L"/opt/my games/client", L"a b", L"", L"x\"y", L"dir\\", L"dir with space\\", L"\\\\\"", L"tab\there"},
        {L"client", L"-workdir", L"/tmp/\u00e9t\u00e9 \u4e2d", L"\"", L"\\", L"a\\\\b", L"  "},
    };
    // Each vector must come back unchanged after BuildCommandLineW and a split. This includes
    // empty arguments, embedded quotes, trailing backslashes, tabs and non-ASCII text.
    for (const auto& args : vectors) EXPECT_EQ(split(BuildCommandLineW(args)), args);
    // Only arguments that need it are quoted: "a b" gets quotes, while plain words stay bare.
    EXPECT_EQ(BuildCommandLineW({L"client", L"-landscape", L"a b"}), L"client -landscape \"a b\"");
}

TEST(CommandLine, ProcessCommandLineFillsTheArgumentVector) {
    // Setting the process command line also reparses __argc and __wargv, as the counts after each
    // call show.
    SetProcessCommandLineW(L"client -workdir \"/tmp/a b\"");
    EXPECT_STREQ(GetCommandLineW(), L"client -workdir \"/tmp/a b\"");
    ASSERT_EQ(__argc, 3);
    EXPECT_STREQ(__wargv[0], L"client");
    EXPECT_STREQ(__wargv[2], L"/tmp/a b");
    // A second call replaces the earlier vector rather than adding to it.
    SetProcessCommandLineW(L"other");
    ASSERT_EQ(__argc, 1);
    EXPECT_STREQ(__wargv[0], L"other");
}

TEST(ModuleFileName, IsTheExecutableAndTruncatesToTheBuffer) {
    char exe[PATH_MAX] = {0};
    // The buffer starts zeroed and keeps one byte spare, because readlink writes no terminator.
    ASSERT_GT(readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
    std::wstring expected = win32::multiByteToWide(exe);

    wchar_t path[PATH_MAX];
    // On success, the call returns the length without the terminator.
    EXPECT_EQ(GetModuleFileNameW(nullptr, path, PATH_MAX), expected.size());
    EXPECT_EQ(std::wstring(path), expected);

    wchar_t small[5];
    SetLastError(0);
    // A five-unit buffer gets four characters and a terminator. The call still returns the buffer
    // size and sets ERROR_INSUFFICIENT_BUFFER to signal truncation.
    EXPECT_EQ(GetModuleFileNameW(nullptr, small, 5), 5u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(std::wstring(small), expected.substr(0, 4));

    // A non-null handle that names no loaded module gives 0.
    EXPECT_EQ(GetModuleFileNameW(reinterpret_cast<HMODULE>(1), path, PATH_MAX), 0u);
}

TEST(CurrentDirectory, ChangesOnlyToFoldersThatExist) {
    char before[PATH_MAX];
    ASSERT_NE(getcwd(before, sizeof before), nullptr);
    platformtest::TempDir folder;
    EXPECT_EQ(SetCurrentDirectoryA(folder.root().c_str()), TRUE);
    char now[PATH_MAX];
    ASSERT_NE(getcwd(now, sizeof now), nullptr);
    // root() ends in '/' and getcwd gives no trailing slash, hence the appended one.
    EXPECT_EQ(std::string(now) + "/", folder.root());
    // Both an empty path and a folder that does not exist make the call return FALSE.
    EXPECT_EQ(SetCurrentDirectoryA(""), FALSE);
    EXPECT_EQ(SetCurrentDirectoryA(folder.path("missing").c_str()), FALSE);
    // The directory is restored so that later tests run from where they started.
    EXPECT_EQ(chdir(before), 0);
}

struct ScaleCase {
    float contentScale;
    int dpi;
};

void PrintTo(const ScaleCase& c, std::ostream* os) { *os << "scale " << c.contentScale; }

class DeviceDpi : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(DeviceDpi, IsNinetySixTimesTheContentScale) {
    EXPECT_EQ(win32::dpiForContentScale(GetParam().contentScale), GetParam().dpi);
}

// The DPI is 96 times the scale, with the fraction dropped: 1.24 gives 119.04, kept as 119. Zero,
// negative, NaN and infinite scales all fall back to 96.
INSTANTIATE_TEST_SUITE_P(Scales, DeviceDpi,
                         ::testing::Values(ScaleCase{1.0f, 96}, ScaleCase{1.25f, 120}, ScaleCase{1.5f, 144},
                                           ScaleCase{2.0f, 192}, ScaleCase{3.0f, 288}, ScaleCase{1.24f, 119},
                                           ScaleCase{0.0f, 96}, ScaleCase{-1.0f, 96}, ScaleCase{NAN, 96},
                                           ScaleCase{INFINITY, 96}));

TEST(DeviceDpi, IsNinetySixWithoutADisplay) {
    // The variable is set before GetDC, so the screen DC is queried with no display, where 96 is
    // expected.
    setenv("CLIENT_HEADLESS", "1", 1);
    HDC dc = GetDC(nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 96);
    // ReleaseDC returns 1 for the screen DC it released.
    EXPECT_EQ(ReleaseDC(nullptr, dc), 1);
    // The common controls must also initialise with no display.
    INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES};
    EXPECT_EQ(InitCommonControlsEx(&controls), TRUE);
}

}  // namespace
