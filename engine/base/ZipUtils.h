// gzip/zlib inflation of memory buffers (zlib) and read access to zip archives held in memory
// (Debian's minizip over our own memory I/O callbacks).
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

namespace cocos2d {

class ZipUtils {
public:
    // True when the buffer starts with the gzip signature 1F 8B.
    static bool isGZipBuffer(const unsigned char* buffer, ssize_t len);

    // Inflates zlib or gzip data (detected from the header). Returns the inflated length and a
    // malloc'd *out the caller frees; on any failure (including truncated input) returns 0, sets
    // *out to nullptr and logs the reason.
    static ssize_t inflateMemory(const unsigned char* in, ssize_t inLength, unsigned char** out);
    // Same, starting with an output buffer of outLengthHint bytes.
    static ssize_t inflateMemoryWithHint(const unsigned char* in, ssize_t inLength, unsigned char** out,
                                         ssize_t outLengthHint);
    // Same, but data that inflates to more than maxOutLength bytes fails (and is logged) as soon
    // as the output passes that size, whatever the input claims.
    static ssize_t inflateMemoryWithLimit(const unsigned char* in, ssize_t inLength, unsigned char** out,
                                          ssize_t maxOutLength);
    // The first prefixLength bytes of the inflated data (fewer when the stream is shorter); the
    // rest of the stream is not inflated, so it is not checked either.
    static ssize_t inflateMemoryPrefix(const unsigned char* in, ssize_t inLength, unsigned char** out,
                                       ssize_t prefixLength);

private:
    static ssize_t inflateBounded(const unsigned char* in, ssize_t inLength, unsigned char** out, ssize_t outLengthHint,
                                  ssize_t maxOutLength, bool prefixOnly);
};

struct ZipFilePrivate;

class ZipFile {
public:
    // An archive read in place from buffer, which must outlive the ZipFile. Plain new (the caller
    // deletes it); nullptr for a null or empty buffer or data that is not a zip archive.
    static ZipFile* createWithBuffer(const void* buffer, unsigned long size);

    // An archive read from a file (the bytes are kept by the object); entries whose names start
    // with filter are indexed (all of them for an empty filter). isOpen() tells whether it worked.
    explicit ZipFile(const std::string& zipFile, const std::string& filter = std::string());
    virtual ~ZipFile();

    ZipFile(const ZipFile&) = delete;
    ZipFile& operator=(const ZipFile&) = delete;

    bool isOpen() const;
    // Re-indexes the entries whose names start with filter.
    bool setFilter(const std::string& filter);
    bool fileExists(const std::string& fileName) const;

    // Names in archive order; "" once no entry is left.
    std::string getFirstFilename();
    std::string getNextFilename();

    // A malloc'd copy of the entry (the caller frees it) and its size; nullptr and size 0 for an
    // unknown name or a broken entry. Moves the cursor of getNextFilename to that entry.
    unsigned char* getFileData(const std::string& fileName, ssize_t* size);

private:
    ZipFile();
    bool openBuffer(const void* buffer, unsigned long size);

    std::unique_ptr<ZipFilePrivate> _data;
};

}  // namespace cocos2d
