// XTest pointer driving for the real-pointer test.
#include "FakePointer.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace {

// Turns the opaque pointer kept in the header back into an X Display.
Display* dpy(void* d) { return static_cast<Display*>(d); }

}  // namespace

// A display is kept only if it also has XTEST; on either failure _display stays null and _why
// gives the reason.
FakePointer::FakePointer() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        _why = "cannot connect to the X display";
        return;
    }
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor)) {
        // Closed here because the connection is not kept when XTEST is absent.
        XCloseDisplay(display);
        _why = "the X server has no XTEST extension";
        return;
    }
    _display = display;
}

FakePointer::~FakePointer() {
    if (_display) XCloseDisplay(dpy(_display));
}

bool FakePointer::isViewable(unsigned long window) const {
    XWindowAttributes attrs{};
    // False without a display, if the attributes cannot be read, or while the window is not mapped
    // and viewable.
    return _display && XGetWindowAttributes(dpy(_display), window, &attrs) && attrs.map_state == IsViewable;
}

void FakePointer::placeOver(unsigned long window) {
    Window child = 0;
    // Stores the window's (0,0) in root coordinates; e.g. a window at root (100,50) makes
    // moveTo(10,5) go to (110,55).
    XTranslateCoordinates(dpy(_display), window, DefaultRootWindow(dpy(_display)), 0, 0, &_originX, &_originY, &child);
}

void FakePointer::moveTo(int x, int y) {
    // Screen -1 means the pointer's current screen.
    XTestFakeMotionEvent(dpy(_display), -1, _originX + x, _originY + y, CurrentTime);
    // Flushed so the fake event reaches the server at once instead of waiting in Xlib's output
    // buffer.
    XFlush(dpy(_display));
}

void FakePointer::button(unsigned int number, bool press) {
    XTestFakeButtonEvent(dpy(_display), number, press ? True : False, CurrentTime);
    XFlush(dpy(_display));
}
