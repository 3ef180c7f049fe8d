// The X pointer moved and clicked through XTest, kept apart so the X headers' macros stay out of
// the test sources.
#pragma once

#include <string>

class FakePointer {
public:
    FakePointer();
    ~FakePointer();
    FakePointer(const FakePointer&) = delete;
    FakePointer& operator=(const FakePointer&) = delete;

    // "" when the display and its XTEST extension can be used; else why not.
    const std::string& why() const { return _why; }
    bool isViewable(unsigned long window) const;
    // Later moves are relative to the window's top-left corner.
    void placeOver(unsigned long window);
    void moveTo(int x, int y);
    void button(unsigned int number, bool press);

private:
    void* _display = nullptr;
    int _originX = 0;
    int _originY = 0;
    std::string _why;
};
