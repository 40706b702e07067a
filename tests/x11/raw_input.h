#pragma once
// What reaches the X server from any client, as XInput2 raw events on the root window: key
// presses and releases by key symbol ("press Alt_L", "release Tab") and wheel buttons ("button 5").
// Raw events arrive even while another client (a window manager's Alt+Tab) holds a grab.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <poll.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace testx11 {

class RawInput {
public:
    RawInput() {
        display_ = XOpenDisplay(nullptr);
        if (!display_) return;
        int event_base = 0, error_base = 0, major = 2, minor = 2;  // 2.1 and later: raw events also during grabs
        if (!XQueryExtension(display_, "XInputExtension", &opcode_, &event_base, &error_base) ||
            XIQueryVersion(display_, &major, &minor) != Success) {
            return;
        }
        unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
        XISetMask(bits, XI_RawKeyPress);
        XISetMask(bits, XI_RawKeyRelease);
        XISetMask(bits, XI_RawButtonPress);
        XIEventMask mask;
        mask.deviceid = XIAllMasterDevices;
        mask.mask_len = sizeof bits;
        mask.mask = bits;
        XISelectEvents(display_, DefaultRootWindow(display_), &mask, 1);
        XSync(display_, False);  // selected before anything the test sends
        ready_ = true;
    }
    ~RawInput() {
        if (display_) XCloseDisplay(display_);
    }
    RawInput(const RawInput&) = delete;
    RawInput& operator=(const RawInput&) = delete;

    bool ready() const { return ready_; }
    Display* display() const { return display_; }

    // Reads events until done(seen) holds or the time runs out; returns everything seen so far.
    std::vector<std::string> until(const std::function<bool(const std::vector<std::string>&)>& done,
                                   std::chrono::milliseconds bound = std::chrono::seconds(30)) {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        while (!done(seen_)) {
            if (XPending(display_) == 0) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now());
                if (left.count() <= 0) break;
                pollfd fd{ConnectionNumber(display_), POLLIN, 0};
                poll(&fd, 1, static_cast<int>(left.count()));
                continue;
            }
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type != GenericEvent || event.xcookie.extension != opcode_ ||
                !XGetEventData(display_, &event.xcookie)) {
                continue;
            }
            const auto* raw = static_cast<const XIRawEvent*>(event.xcookie.data);
            const int type = event.xcookie.evtype;
            if (type == XI_RawKeyPress || type == XI_RawKeyRelease) {
                const KeySym sym = XkbKeycodeToKeysym(display_, static_cast<KeyCode>(raw->detail), 0, 0);
                const char* name = sym != NoSymbol ? XKeysymToString(sym) : nullptr;
                seen_.push_back(std::string(type == XI_RawKeyPress ? "press " : "release ") +
                                (name ? name : "keycode " + std::to_string(raw->detail)));
            } else if (type == XI_RawButtonPress) {
                seen_.push_back("button " + std::to_string(raw->detail));
            }
            XFreeEventData(display_, &event.xcookie);
        }
        return seen_;
    }

    // Waits until count events arrived (or the bound passed).
    std::vector<std::string> at_least(std::size_t count, std::chrono::milliseconds bound = std::chrono::seconds(30)) {
        return until([count](const std::vector<std::string>& s) { return s.size() >= count; }, bound);
    }

    void clear() { seen_.clear(); }

private:
    Display* display_ = nullptr;
    int opcode_ = 0;
    bool ready_ = false;
    std::vector<std::string> seen_;
};

// The keys the server holds down now, by key symbol.
inline std::vector<std::string> keys_down(Display* display) {
    char keys[32] = {};
    XQueryKeymap(display, keys);
    std::vector<std::string> down;
    for (int code = 8; code < 256; ++code) {
        if (!(keys[code / 8] & (1 << (code % 8)))) continue;
        const KeySym sym = XkbKeycodeToKeysym(display, static_cast<KeyCode>(code), 0, 0);
        const char* name = sym != NoSymbol ? XKeysymToString(sym) : nullptr;
        down.push_back(name ? name : "keycode " + std::to_string(code));
    }
    return down;
}

}  // namespace testx11
