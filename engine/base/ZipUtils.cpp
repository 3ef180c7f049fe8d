// gzip/zlib inflation and in-memory zip archives. minizip reads the archive through callbacks
// over the caller's buffer, so no temporary file is ever written.
#include "base/ZipUtils.h"

#include <minizip/ioapi.h>
#include <minizip/unzip.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "base/Log.h"

namespace cocos2d {

namespace {

// The starting output buffer for inflateMemoryWithLimit is clamped between 1 KiB and this cap, so
// a small input never allocates a quarter megabyte up front and a huge one does not allocate a
// huge first block.
constexpr ssize_t kMaxInitialInflateBuffer = 256 * 1024;
constexpr ssize_t kMinInitialInflateBuffer = 1024;
// One below SSIZE_MAX, so the "one byte over the limit" ceiling in inflateBounded, 132 plus 1,
// still fits in ssize_t.
constexpr ssize_t kNoInflateLimit = SSIZE_MAX - 1;

// Z_BUF_ERROR shares the corrupt-data text because inflateBounded reports input that runs out
// before the stream ends as Z_BUF_ERROR.
const char* inflateErrorText(int err) {
    switch (err) {
        case Z_MEM_ERROR:
            return "Out of memory while decompressing map data!";
        case Z_VERSION_ERROR:
            return "Incompatible zlib version!";
        case Z_DATA_ERROR:
        case Z_BUF_ERROR:  // input ended before the stream did
            return "Incorrect zlib compressed data!";
        default:
            return "Unknown error while decompressing map data!";
    }
}

}  // namespace

// Only the first two bytes are compared; a null or shorter buffer is never gzip.
bool ZipUtils::isGZipBuffer(const unsigned char* buffer, ssize_t len) {
    return buffer != nullptr && len >= 2 && buffer[0] == 0x1F && buffer[1] == 0x8B;
}

// Going through the limit variant with no real limit gives the unlimited call the same size-based
// starting buffer.
ssize_t ZipUtils::inflateMemory(const unsigned char* in, ssize_t inLength, unsigned char** out) {
    return inflateMemoryWithLimit(in, inLength, out, kNoInflateLimit);
}

// The caller's hint is used as given; inflateBounded raises any hint below 1024 to 1024 and caps
// it at the ceiling.
ssize_t ZipUtils::inflateMemoryWithHint(const unsigned char* in, ssize_t inLength, unsigned char** out,
                                        ssize_t outLengthHint) {
    return inflateBounded(in, inLength, out, outLengthHint, kNoInflateLimit, false);
}

ssize_t ZipUtils::inflateMemoryWithLimit(const unsigned char* in, ssize_t inLength, unsigned char** out,
                                         ssize_t maxOutLength) {
    // Small replies are the common case: start near the input's size rather than at a fixed
    // quarter megabyte, and double from there.
    ssize_t hint = std::clamp(inLength * 4, kMinInitialInflateBuffer, kMaxInitialInflateBuffer);
    // Example: inLength 100 gives 400, raised to 1024; 50,000 gives 200,000; 100,000 gives
    // 400,000, cut to 262,144.
    return inflateBounded(in, inLength, out, hint, maxOutLength, false);
}

// With hint and limit both prefixLength and prefixOnly set, the ceiling is exactly prefixLength,
// and a full buffer counts as success rather than overflow.
ssize_t ZipUtils::inflateMemoryPrefix(const unsigned char* in, ssize_t inLength, unsigned char** out,
                                      ssize_t prefixLength) {
    return inflateBounded(in, inLength, out, prefixLength, prefixLength, true);
}

// Inflates into a malloc'd buffer that starts at the hint and doubles up to a ceiling. It fails on
// corrupt or truncated input and on output over maxOutLength. In prefix mode it stops cleanly once
// the ceiling is filled.
ssize_t ZipUtils::inflateBounded(const unsigned char* in, ssize_t inLength, unsigned char** out, ssize_t outLengthHint,
                                 ssize_t maxOutLength, bool prefixOnly) {
    // Without an out pointer there is nowhere to report a result, so it returns 0 without logging.
    if (out == nullptr) {
        return 0;
    }
    *out = nullptr;
    // An empty input or a non-positive limit is logged as bad data and returns 0 with *out null.
    if (in == nullptr || inLength <= 0 || maxOutLength <= 0) {
        log("%s", inflateErrorText(Z_DATA_ERROR));
        return 0;
    }

    // Zeroed so zalloc/zfree are null (zlib's default allocators) and avail_in starts at 0; the
    // loop hands input over in slices.
    z_stream stream{};
    stream.next_in = const_cast<Bytef*>(in);
    // zlib counts input in uInt; feed larger inputs in slices below.
    ssize_t inLeft = inLength;
    int err = inflateInit2(&stream, 15 + 32);  // +32: accept zlib and gzip headers
    if (err != Z_OK) {
        log("%s", inflateErrorText(err));
        return 0;
    }

    // The buffer never grows past one byte over the limit: that byte, once written, proves the
    // stream longer than allowed without inflating any more of it.
    const size_t ceiling = static_cast<size_t>(maxOutLength) + (prefixOnly ? 0 : 1);
    // Example: limit 100 and hint 1024 give ceiling 101 and capacity 101, so one allocation
    // suffices.
    size_t capacity =
        std::min(ceiling, static_cast<size_t>(std::max<ssize_t>(outLengthHint, kMinInitialInflateBuffer)));
    auto* buffer = static_cast<unsigned char*>(malloc(capacity));
    size_t produced = 0;
    // A failed malloc skips the loop as Z_MEM_ERROR; the later free of the null buffer does
    // nothing.
    err = buffer ? Z_OK : Z_MEM_ERROR;
    bool overLimit = false;

    while (err == Z_OK) {
        // A full buffer at the ceiling means maxOutLength+1 bytes came out (over the limit) in
        // normal mode, or the whole prefix arrived in prefix mode.
        if (produced == capacity) {
            if (capacity == ceiling) {
                overLimit = !prefixOnly;
                break;
            }
            // Doubles until past half the ceiling, then jumps to it. Example: ceiling 3001 grows
            // 1024, 2048, 3001.
            const size_t grownCapacity = capacity > ceiling / 2 ? ceiling : capacity * 2;
            auto* grown = static_cast<unsigned char*>(realloc(buffer, grownCapacity));
            if (!grown) {
                err = Z_MEM_ERROR;
                break;
            }
            buffer = grown;
            capacity = grownCapacity;
        }
        // avail_in is a uInt, so input goes in slices of at most 2^30 bytes; zlib advances next_in
        // itself, so each slice continues where the last stopped.
        if (stream.avail_in == 0 && inLeft > 0) {
            uInt slice = static_cast<uInt>(std::min<ssize_t>(inLeft, 1 << 30));
            stream.avail_in = slice;
            inLeft -= slice;
        }
        // The output window is capped at 2^30 for the same uInt reason.
        size_t room = std::min<size_t>(capacity - produced, 1u << 30);
        stream.next_out = buffer + produced;
        stream.avail_out = static_cast<uInt>(room);
        err = inflate(&stream, Z_NO_FLUSH);
        produced += room - stream.avail_out;
        // Z_BUF_ERROR means no progress was possible: with output room left that can only be
        // input that ended early, which must fail instead of growing the buffer for ever.
        if (err == Z_BUF_ERROR && stream.avail_out == 0) {
            err = Z_OK;
        }
        // Output room still left after all input was consumed means nothing more can come, so the
        // loop must end with an error. When the room is used up, more output may be pending and
        // the loop grows the buffer instead.
        if (err == Z_OK && stream.avail_in == 0 && inLeft == 0 && stream.avail_out != 0) {
            err = Z_BUF_ERROR;  // all input consumed, stream not finished
        }
    }
    // Ended on every path, before the result is judged, so zlib's state never leaks.
    inflateEnd(&stream);

    // A stream that ends in the byte past the limit is over it too.
    overLimit = overLimit || produced > static_cast<size_t>(maxOutLength);
    if (overLimit) {
        log("Inflated data exceeds %zd bytes, refused", maxOutLength);
        free(buffer);
        return 0;
    }
    // Only a prefix-mode stop at the ceiling leaves err at Z_OK with a full buffer: exactly
    // prefixLength bytes. A shorter stream ends as Z_STREAM_END instead.
    const bool prefixFull = prefixOnly && err == Z_OK && produced == capacity;
    if (err != Z_STREAM_END && !prefixFull) {
        log("%s", inflateErrorText(err));
        free(buffer);
        return 0;
    }
    *out = buffer;
    return static_cast<ssize_t>(produced);
}

// ---------------------------------------------------------------------------------------------
// Zip archives

namespace {

// One open view of the archive bytes; minizip calls back with it as its "file".
struct MemoryStream {
    const unsigned char* data = nullptr;
    ZPOS64_T size = 0;
    // May equal size (at the end); reads there return 0.
    ZPOS64_T pos = 0;
};

// Write modes are refused. Each open gets its own cursor at 0 over the shared bytes, and memClose
// deletes it.
voidpf ZCALLBACK memOpen(voidpf opaque, const void* /*filename*/, int mode) {
    if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ) {
        return nullptr;
    }
    auto* source = static_cast<MemoryStream*>(opaque);
    return new MemoryStream{source->data, source->size, 0};
}

// A short read near the end returns fewer bytes, and 0 at or past the end.
uLong ZCALLBACK memRead(voidpf, voidpf stream, void* buf, uLong size) {
    auto* s = static_cast<MemoryStream*>(stream);
    ZPOS64_T left = s->pos < s->size ? s->size - s->pos : 0;
    uLong n = static_cast<uLong>(std::min<ZPOS64_T>(left, size));
    if (n > 0) {
        memcpy(buf, s->data + s->pos, n);
        s->pos += n;
    }
    return n;
}

// Writes are never done; reporting 0 bytes makes any attempt fail.
uLong ZCALLBACK memWrite(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T ZCALLBACK memTell(voidpf, voidpf stream) { return static_cast<MemoryStream*>(stream)->pos; }

long ZCALLBACK memSeek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    auto* s = static_cast<MemoryStream*>(stream);
    ZPOS64_T base = 0;
    switch (origin) {
        case ZLIB_FILEFUNC_SEEK_SET:
            base = 0;
            break;
        case ZLIB_FILEFUNC_SEEK_CUR:
            base = s->pos;
            break;
        case ZLIB_FILEFUNC_SEEK_END:
            base = s->size;
            break;
        default:
            return -1;
    }
    // Offset is tested first so size - offset cannot wrap. Landing exactly at size is allowed.
    // Example: size 100, pos 60, SEEK_CUR 50 gives 60 > 50, so -1.
    if (offset > s->size || base > s->size - offset) {
        return -1;
    }
    s->pos = base + offset;
    return 0;
}

int ZCALLBACK memClose(voidpf, voidpf stream) {
    delete static_cast<MemoryStream*>(stream);
    return 0;
}

int ZCALLBACK memError(voidpf, voidpf) { return 0; }

// The most a deflate stream can expand (about 1032:1); an entry claiming more is broken and
// must not make us allocate its claimed size.
constexpr ZPOS64_T kMaxDeflateRatio = 1032;

}  // namespace

// io.opaque points at source inside this heap object, so its address stays fixed for as long as
// zip is open.
struct ZipFilePrivate {
    struct Entry {
        // Kept so getFileData can jump straight to an entry without walking the directory.
        unz64_file_pos pos{};
        ZPOS64_T uncompressedSize = 0;
    };

    // Backs source for the file constructor; it must not be resized after openBuffer, or
    // source.data would dangle.
    std::vector<unsigned char> ownedBytes;  // set when the archive came from a file
    MemoryStream source;
    zlib_filefunc64_def io{};
    unzFile zip = nullptr;
    std::map<std::string, Entry> entries;

    ~ZipFilePrivate() {
        if (zip) {
            // Closing the handle releases the cursor through memClose.
            unzClose(zip);
        }
    }

    // The current entry's name, or "" when it cannot be read.
    std::string currentName(unz_file_info64* info = nullptr) {
        unz_file_info64 local{};
        unz_file_info64& fi = info ? *info : local;
        // The first call learns the name length; the second, sized from it, fills the name.
        if (unzGetCurrentFileInfo64(zip, &fi, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
            return std::string();
        }
        std::string name(fi.size_filename, '\0');
        if (fi.size_filename > 0 &&
            unzGetCurrentFileInfo64(zip, nullptr, &name[0], name.size(), nullptr, 0, nullptr, 0) != UNZ_OK) {
            return std::string();
        }
        return name;
    }

    // Rebuilds entries from the directory's first entry, keeping names that start with filter (all
    // of them for ""); entries with unreadable or empty names are skipped. Fails only when there
    // is no first entry.
    bool index(const std::string& filter) {
        entries.clear();
        if (unzGoToFirstFile(zip) != UNZ_OK) {
            return false;
        }
        do {
            unz_file_info64 info{};
            std::string name = currentName(&info);
            // compare over filter.size() is a prefix test; a name shorter than the filter never
            // matches.
            if (name.empty() || name.compare(0, filter.size(), filter) != 0) {
                continue;
            }
            Entry entry;
            entry.uncompressedSize = info.uncompressed_size;
            if (unzGetFilePos64(zip, &entry.pos) == UNZ_OK) {
                entries[name] = entry;  // a later entry of the same name wins
            }
        } while (unzGoToNextFile(zip) == UNZ_OK);
        return true;
    }
};

ZipFile::ZipFile() : _data(new ZipFilePrivate) {}

// An unopenable file leaves zip null, so isOpen() is false; a read error just ends the copy early.
ZipFile::ZipFile(const std::string& zipFile, const std::string& filter) : ZipFile() {
    FILE* fp = fopen(zipFile.c_str(), "rb");
    if (!fp) {
        return;
    }
    unsigned char chunk[16384];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, fp)) > 0) {
        _data->ownedBytes.insert(_data->ownedBytes.end(), chunk, chunk + n);
    }
    fclose(fp);
    // openBuffer has already indexed everything; setFilter indexes again with the filter.
    if (openBuffer(_data->ownedBytes.data(), _data->ownedBytes.size())) {
        setFilter(filter);
    }
}

ZipFile::~ZipFile() = default;

ZipFile* ZipFile::createWithBuffer(const void* buffer, unsigned long size) {
    if (buffer == nullptr || size == 0) {
        return nullptr;
    }
    auto* zip = new ZipFile();
    if (!zip->openBuffer(buffer, size)) {
        delete zip;
        return nullptr;
    }
    return zip;
}

bool ZipFile::openBuffer(const void* buffer, unsigned long size) {
    if (buffer == nullptr || size == 0) {
        return false;
    }
    _data->source = MemoryStream{static_cast<const unsigned char*>(buffer), size, 0};
    _data->io.zopen64_file = memOpen;
    _data->io.zread_file = memRead;
    _data->io.zwrite_file = memWrite;
    _data->io.ztell64_file = memTell;
    _data->io.zseek64_file = memSeek;
    _data->io.zclose_file = memClose;
    _data->io.zerror_file = memError;
    _data->io.opaque = &_data->source;
    _data->zip = unzOpen2_64("memory", &_data->io);
    if (!_data->zip) {
        return false;
    }
    // An archive with no entries fails here, so createWithBuffer returns nullptr, while the file
    // constructor keeps zip open and skips setFilter.
    return _data->index(std::string());
}

bool ZipFile::isOpen() const { return _data->zip != nullptr; }

bool ZipFile::setFilter(const std::string& filter) { return _data->zip != nullptr && _data->index(filter); }

// An exact match among the indexed names, so names outside the filter are not found.
bool ZipFile::fileExists(const std::string& fileName) const { return _data->entries.count(fileName) != 0; }

// Walks the raw directory, so names outside the filter are listed too.
std::string ZipFile::getFirstFilename() {
    if (!_data->zip || unzGoToFirstFile(_data->zip) != UNZ_OK) {
        return std::string();
    }
    return _data->currentName();
}

std::string ZipFile::getNextFilename() {
    if (!_data->zip || unzGoToNextFile(_data->zip) != UNZ_OK) {
        return std::string();
    }
    return _data->currentName();
}

unsigned char* ZipFile::getFileData(const std::string& fileName, ssize_t* size) {
    if (size) {
        *size = 0;
    }
    auto it = _data->entries.find(fileName);
    if (!_data->zip || it == _data->entries.end()) {
        return nullptr;
    }
    unzFile zip = _data->zip;
    if (unzGoToFilePos64(zip, &it->second.pos) != UNZ_OK) {
        return nullptr;
    }
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
        return nullptr;
    }
    ZPOS64_T claimed = info.uncompressed_size;
    bool stored = info.compression_method == 0;
    // Refuses sizes no deflate stream of this archive could produce, before allocating. Example: a
    // 1 MB archive allows at most about 1.03 GB, so a claimed 2 GB entry is refused.
    if (claimed > _data->source.size * kMaxDeflateRatio || (stored && claimed > _data->source.size)) {
        log("ZipFile: entry %s claims an impossible size", fileName.c_str());
        return nullptr;
    }
    if (unzOpenCurrentFile(zip) != UNZ_OK) {
        return nullptr;
    }
    // One spare byte keeps the result non-null for empty entries.
    auto* buffer = static_cast<unsigned char*>(malloc(static_cast<size_t>(claimed) + 1));
    ZPOS64_T done = 0;
    bool ok = buffer != nullptr;
    while (ok && done < claimed) {
        // unzReadCurrentFile takes an unsigned count and returns int, so reads are capped at 2^30
        // bytes; 0 or negative means early end or an error.
        unsigned chunk = static_cast<unsigned>(std::min<ZPOS64_T>(claimed - done, 1u << 30));
        int n = unzReadCurrentFile(zip, buffer + done, chunk);
        if (n <= 0) {
            ok = false;
        } else {
            done += static_cast<ZPOS64_T>(n);
        }
    }
    // Closing checks the CRC once the whole entry was read.
    if (unzCloseCurrentFile(zip) != UNZ_OK) {
        ok = false;
    }
    // *size stays 0 from the start on every failure.
    if (!ok) {
        log("ZipFile: cannot read entry %s", fileName.c_str());
        free(buffer);
        return nullptr;
    }
    if (size) {
        *size = static_cast<ssize_t>(done);
    }
    // The buffer holds claimed+1 bytes; the returned size is the claimed count.
    return buffer;
}

}  // namespace cocos2d
