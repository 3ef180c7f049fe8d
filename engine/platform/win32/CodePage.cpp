// Code-page conversion between wide text and multibyte charsets, over iconv. The process's own
// code page (CP_ACP, CP_OEMCP) is the charset of the environment's LC_CTYPE locale.
#include <cctype>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include "platform/win32/Win32.h"

namespace {

// The error is kept per thread, so a conversion on one thread never overwrites the error another
// thread is about to read.
thread_local DWORD t_lastError = ERROR_SUCCESS;

// Written in place of each character that a UTF-8 or UTF-7 target cannot take.
const char kReplacementUtf8[] = "\xEF\xBF\xBD";
const wchar_t kReplacementWide = 0xFFFD;

// The locale that LC_CTYPE takes from the environment, by POSIX's precedence.
std::string environmentLocaleName() {
    // The first non-empty variable wins, so LC_ALL=C overrides LANG=de_DE.UTF-8. An empty result
    // means none is set, and charsetForLocaleName treats that as the C locale.
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != 0) return value;
    }
    return std::string();
}

// True when a locale name ("language_TERRITORY.codeset@modifier") states UTF-8 as its codeset.
bool namesUtf8(const std::string& name) {
    // Examples: "en_US.UTF-8@euro" and "de_DE.utf_8" both reduce to "utf8". A name with no dot
    // never counts.
    size_t dot = name.find('.');
    if (dot == std::string::npos) return false;
    std::string codeset;
    for (size_t i = dot + 1; i < name.size() && name[i] != '@'; ++i) {
        if (name[i] != '-' && name[i] != '_')
            codeset += static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
    }
    return codeset == "utf8";
}

std::string environmentCharset() {
    // Read once: the code page of a process does not change while it runs.
    static const std::string charset = win32::charsetForLocaleName(environmentLocaleName());
    return charset;
}

// Runs the whole input through cd. A unit that cannot be converted is skipped and `replacement`
// written in its place (or, with no replacement, the conversion fails). Returns false on failure.
bool convertAll(iconv_t cd, const char* input, size_t inputBytes, size_t unitBytes, const std::string& replacement,
                std::string& output, bool& replaced) {
    replaced = false;
    output.clear();
    // Output passes through a fixed 1 KiB buffer that is appended after every call. E2BIG only
    // means the buffer filled, so the loop simply calls again with it empty.
    char buffer[1024];
    char* in = const_cast<char*>(input);
    size_t inLeft = inputBytes;
    bool flushing = false;
    for (;;) {
        char* out = buffer;
        size_t outLeft = sizeof buffer;
        // Once all input is used, a call with null input writes any closing shift sequence. The
        // second success ends the loop.
        size_t rc = flushing ? iconv(cd, nullptr, nullptr, &out, &outLeft) : iconv(cd, &in, &inLeft, &out, &outLeft);
        // errno is saved at once, because the append that follows may change it.
        int error = errno;
        output.append(buffer, static_cast<size_t>(out - buffer));
        if (rc != static_cast<size_t>(-1)) {
            if (flushing) return true;
            flushing = true;  // stateful charsets end with a shift back to their initial state
            continue;
        }
        if (error == E2BIG) continue;
        if ((error == EILSEQ || error == EINVAL) && !replacement.empty()) {
            output += replacement;
            replaced = true;
            // Skips one unit (a wchar_t when encoding, a byte when decoding), or whatever remains
            // of a truncated end, then goes on. EINVAL marks an incomplete sequence at the end of
            // the input.
            size_t skip = inLeft < unitBytes ? inLeft : unitBytes;
            in += skip;
            inLeft -= skip;
            continue;
        }
        // Any other error, or a bad unit with no replacement, fails; output keeps what was
        // converted before it.
        return false;
    }
}

enum class Outcome { Done, UnknownCharset, Malformed };

// UTF-8 and ASCII, the charsets of start-up, are coded here: iconv's first use costs start-up
// time. Every other charset goes through iconv.
bool isAscii(const std::string& charset) { return charset == "ANSI_X3.4-1968" || charset == "ASCII"; }

// Encodes one code point as one to four bytes. For example, U+00E9 gives 0xC0|3 and 0x80|0x29,
// that is 0xC3 0xA9. Callers pass no surrogates and nothing past U+10FFFF.
void appendUtf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The code point of the UTF-8 sequence at text[i], and its length; 0 when it is malformed.
size_t readUtf8(const unsigned char* text, size_t size, size_t i, uint32_t* point) {
    unsigned char lead = text[i];
    // The lead byte fixes the length. A continuation byte (10xxxxxx), or 0xF8 and above, as a lead
    // byte gives 0.
    size_t length = lead < 0x80             ? 1
                    : (lead & 0xE0) == 0xC0 ? 2
                    : (lead & 0xF0) == 0xE0 ? 3
                    : (lead & 0xF8) == 0xF0 ? 4
                                            : 0;
    if (length == 0 || i + length > size) return 0;
    static const uint32_t kLeadMask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    static const uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    uint32_t c = lead & kLeadMask[length];
    for (size_t k = 1; k < length; ++k) {
        if ((text[i + k] & 0xC0) != 0x80) return 0;
        c = (c << 6) | (text[i + k] & 0x3F);
    }
    // Rejects overlong forms (0xC0 0x80 decodes to 0, which is below 0x80), values past U+10FFFF,
    // and surrogates.
    if (c < kSmallest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    *point = c;
    return length;
}

// Wide text (no surrogates, nothing past U+10FFFF) into charset; characters the charset lacks
// become `replacement`.
Outcome encodeWide(const std::string& charset, const std::wstring& text, const std::string& replacement,
                   std::string& out, bool& replaced) {
    replaced = false;
    // The name is compared exactly; charsetForCodePage and charsetForLocaleName produce this
    // spelling.
    if (charset == "UTF-8") {
        for (wchar_t c : text) appendUtf8(out, static_cast<uint32_t>(c));
        return Outcome::Done;
    }
    if (isAscii(charset)) {
        for (wchar_t c : text) {
            bool fits = static_cast<uint32_t>(c) < 0x80;
            replaced = replaced || !fits;
            // With no replacement, characters outside ASCII vanish but are still reported through
            // replaced.
            out += fits ? std::string(1, static_cast<char>(c)) : replacement;
        }
        return Outcome::Done;
    }
    iconv_t cd = iconv_open(charset.c_str(), "WCHAR_T");
    if (cd == reinterpret_cast<iconv_t>(-1)) return Outcome::UnknownCharset;
    // The wide text goes to iconv as raw bytes, with one unit being sizeof(wchar_t).
    bool ok = convertAll(cd, reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t), sizeof(wchar_t),
                         replacement, out, replaced);
    iconv_close(cd);
    return ok ? Outcome::Done : Outcome::Malformed;
}

// Bytes in charset into wide text; malformed bytes become U+FFFD unless `strict`.
Outcome decodeBytes(const std::string& charset, const char* bytes, size_t size, bool strict, std::wstring& out) {
    const unsigned char* text = reinterpret_cast<const unsigned char*>(bytes);
    bool utf8 = charset == "UTF-8";
    if (utf8 || isAscii(charset)) {
        for (size_t i = 0; i < size;) {
            uint32_t point = 0;
            // For ASCII, bytes of 0x80 and above count as malformed, so they become U+FFFD, or
            // fail in strict mode.
            size_t length = utf8 ? readUtf8(text, size, i, &point) : (text[i] < 0x80 ? (point = text[i], 1) : 0);
            if (length == 0) {
                if (strict) return Outcome::Malformed;
                point = kReplacementWide;
                // Advancing a single byte lets decoding pick up again at the next byte after a bad
                // sequence.
                length = 1;
            }
            out += static_cast<wchar_t>(point);
            i += length;
        }
        return Outcome::Done;
    }
    iconv_t cd = iconv_open("WCHAR_T", charset.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return Outcome::UnknownCharset;
    std::string replacement;
    // The replacement is the raw bytes of one wide U+FFFD, laid out as the WCHAR_T output. In
    // strict mode it stays empty, so convertAll fails at the first bad byte.
    if (!strict) replacement.assign(reinterpret_cast<const char*>(&kReplacementWide), sizeof(wchar_t));
    std::string converted;
    bool replaced = false;
    bool ok = convertAll(cd, bytes, size, 1, replacement, converted, replaced);
    iconv_close(cd);
    // Integer division drops any trailing partial unit.
    out.assign(reinterpret_cast<const wchar_t*>(converted.data()), converted.size() / sizeof(wchar_t));
    return ok ? Outcome::Done : Outcome::Malformed;
}

// The error an outcome leaves; ERROR_SUCCESS when it is done.
DWORD errorFor(Outcome outcome) {
    return outcome == Outcome::Done             ? ERROR_SUCCESS
           : outcome == Outcome::UnknownCharset ? ERROR_INVALID_PARAMETER
                                                : ERROR_NO_UNICODE_TRANSLATION;
}

}  // namespace

DWORD GetLastError() { return t_lastError; }

void SetLastError(DWORD error) { t_lastError = error; }

namespace win32 {

std::string charsetForLocaleName(const std::string& name) {
    // Loading a locale costs about a millisecond of start-up, so the names that state their
    // charset are taken at their word.
    if (name.empty() || name == "C" || name == "POSIX") return "ANSI_X3.4-1968";
    if (namesUtf8(name)) return "UTF-8";
    // Only LC_CTYPE is loaded; a null result means the name is unknown.
    locale_t locale = newlocale(LC_CTYPE_MASK, name.c_str(), static_cast<locale_t>(nullptr));
    if (locale == static_cast<locale_t>(nullptr)) return "ANSI_X3.4-1968";  // an unknown locale is the C locale
    std::string charset = nl_langinfo_l(CODESET, locale);
    freelocale(locale);
    return charset.empty() ? "ANSI_X3.4-1968" : charset;
}

std::string charsetForCodePage(UINT codePage) {
    switch (codePage) {
        case CP_ACP:
        case CP_OEMCP:
            return environmentCharset();
        case CP_UTF8:
            return "UTF-8";
        case CP_UTF7:
            return "UTF-7";
        case 936:
            return "GBK";
        case 20127:
            return "ASCII";
        default:
            // 28591 to 28599 map to ISO-8859-1 to 9, so 28595 gives "ISO-8859-5". Any other number
            // becomes "CP" plus the number, so 1252 gives "CP1252". A name iconv does not know
            // fails later as UnknownCharset.
            if (codePage >= 28591 && codePage <= 28599) return "ISO-8859-" + std::to_string(codePage - 28590);
            return "CP" + std::to_string(codePage);
    }
}

std::string wideToMultiByte(const std::wstring& wide, UINT codePage) {
    if (wide.empty()) return std::string();
    int length = static_cast<int>(wide.size());
    // Two passes: the first asks for the size, the second fills the text. If the second count
    // differs, the result is emptied.
    int bytes = WideCharToMultiByte(codePage, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(bytes > 0 ? bytes : 0), '\0');
    if (bytes > 0 && WideCharToMultiByte(codePage, 0, wide.data(), length, &out[0], bytes, nullptr, nullptr) != bytes)
        out.clear();
    return out;
}

std::wstring multiByteToWide(const std::string& text, UINT codePage) {
    if (text.empty()) return std::wstring();
    int length = static_cast<int>(text.size());
    // The same two passes as wideToMultiByte, counting wide units instead of bytes.
    int units = MultiByteToWideChar(codePage, 0, text.data(), length, nullptr, 0);
    std::wstring out(static_cast<size_t>(units > 0 ? units : 0), L'\0');
    if (units > 0 && MultiByteToWideChar(codePage, 0, text.data(), length, &out[0], units) != units) out.clear();
    return out;
}

}  // namespace win32

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wideText, int wideLength, LPSTR multiByteText,
                        int multiByteSize, LPCSTR defaultChar, LPBOOL usedDefaultChar) {
    (void)flags;
    // UTF-7 is treated like UTF-8 here: it takes the UTF-8 replacement and refuses defaultChar and
    // usedDefaultChar as parameters.
    bool utf8 = codePage == CP_UTF8 || codePage == CP_UTF7;
    if (wideText == nullptr || wideLength == 0 || wideLength < -1 || multiByteSize < 0 ||
        (multiByteSize > 0 && multiByteText == nullptr) ||
        (utf8 && (defaultChar != nullptr || usedDefaultChar != nullptr))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // With -1, the terminating zero is converted too and counted. For example, L"ab" with -1 gives
    // 3 units in and, for ASCII, 3 bytes out.
    size_t units = wideLength == -1 ? std::wcslen(wideText) + 1 : static_cast<size_t>(wideLength);

    // Only the first character of defaultChar is used; without one, '?' is used.
    std::string replacement = utf8 ? std::string(kReplacementUtf8) : std::string(defaultChar ? defaultChar : "?", 1);
    // Surrogates and values past U+10FFFF are no characters.
    std::wstring text(wideText, units);
    for (wchar_t& c : text) {
        uint32_t value = static_cast<uint32_t>(c);
        if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) c = kReplacementWide;
    }
    std::string converted;
    bool replaced = false;
    Outcome outcome = encodeWide(win32::charsetForCodePage(codePage), text, replacement, converted, replaced);
    // A result over INT_MAX cannot be returned as an int and is reported as
    // ERROR_NO_UNICODE_TRANSLATION.
    if (outcome != Outcome::Done || converted.size() > static_cast<size_t>(0x7fffffff)) {
        SetLastError(outcome == Outcome::Done ? ERROR_NO_UNICODE_TRANSLATION : errorFor(outcome));
        return 0;
    }
    // Set on a size query as well, since the conversion has already run in full.
    if (usedDefaultChar != nullptr) *usedDefaultChar = replaced ? TRUE : FALSE;
    // A size of zero is a size query: it returns the bytes needed and writes nothing.
    if (multiByteSize == 0) return static_cast<int>(converted.size());
    // A buffer that is too small receives nothing at all, not a truncated prefix.
    if (converted.size() > static_cast<size_t>(multiByteSize)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(multiByteText, converted.data(), converted.size());
    return static_cast<int>(converted.size());
}

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR multiByteText, int multiByteLength, LPWSTR wideText,
                        int wideSize) {
    if (multiByteText == nullptr || multiByteLength == 0 || multiByteLength < -1 || wideSize < 0 ||
        (wideSize > 0 && wideText == nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    size_t bytes = multiByteLength == -1 ? std::strlen(multiByteText) + 1 : static_cast<size_t>(multiByteLength);

    std::wstring converted;
    Outcome outcome = decodeBytes(win32::charsetForCodePage(codePage), multiByteText, bytes,
                                  (flags & MB_ERR_INVALID_CHARS) != 0, converted);
    size_t units = converted.size();
    if (outcome != Outcome::Done || units > static_cast<size_t>(0x7fffffff)) {
        SetLastError(outcome == Outcome::Done ? ERROR_NO_UNICODE_TRANSLATION : errorFor(outcome));
        return 0;
    }
    // A size of zero returns the wide units needed, the terminator included when the length was
    // -1.
    if (wideSize == 0) return static_cast<int>(units);
    if (units > static_cast<size_t>(wideSize)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(wideText, converted.data(), units * sizeof(wchar_t));
    return static_cast<int>(units);
}
