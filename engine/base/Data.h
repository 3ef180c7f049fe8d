// An owned byte buffer (malloc'd, so buffers from C libraries can be adopted with fastSet).
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace cocos2d {

// The system's type, also reachable as cocos2d::ssize_t.
using ::ssize_t;

class Data {
public:
    static const Data Null;

    Data() = default;
    Data(const Data& other);
    Data(Data&& other) noexcept;
    ~Data();
    Data& operator=(const Data& other);
    Data& operator=(Data&& other) noexcept;

    unsigned char* getBytes() const { return _bytes; }
    ssize_t getSize() const { return _size; }
    // Copies the bytes in; a null or empty source leaves the data null.
    void copy(const unsigned char* bytes, ssize_t size);
    // Adopts a buffer from malloc without copying.
    void fastSet(unsigned char* bytes, ssize_t size);
    void clear();
    bool isNull() const { return _bytes == nullptr || _size == 0; }
    // Gives the buffer (to be freed with free) to the caller and leaves the data null.
    unsigned char* takeBuffer(ssize_t* size = nullptr);
    std::string toString() const;
    bool operator==(const Data& o) const;

private:
    void move(Data& other);

    unsigned char* _bytes = nullptr;
    ssize_t _size = 0;
};

}  // namespace cocos2d
