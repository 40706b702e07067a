#pragma once
// A private connection to the X server for one input device, opened on first use. Errors of the
// server never end the process: a failed request is ignored, and a lost connection is reported
// by failing the next use instead of exiting.
#include <X11/Xlib.h>

#include <atomic>

namespace x11 {

class XConnection {
public:
    XConnection() = default;
    XConnection(const XConnection&) = delete;
    XConnection& operator=(const XConnection&) = delete;

    // The open display with the XTest extension; opens it on the first call. Throws
    // std::runtime_error when no display can be opened, the server lacks XTest, or the
    // connection was lost. Callers serialise their own use.
    Display* display();
    // The display while it is open and not lost, else nullptr; never opens one.
    Display* current() const { return lost_ ? nullptr : display_; }

private:
    static void on_connection_lost(Display* display, void* self);

    Display* display_ = nullptr;
    bool tried_ = false;
    std::atomic<bool> lost_{false};
};

}  // namespace x11
