// The device connections' error handling. Xlib's own handlers end the process on the first
// failed request or on a lost connection; the devices' connections do neither.
#include "platform/x11/x_connection.h"

#include <X11/extensions/XTest.h>

#include <algorithm>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace x11 {
namespace {

std::mutex registry_lock;
std::vector<Display*> device_displays;
XErrorHandler previous_handler = nullptr;
XErrorHandler xlib_default_handler = nullptr;
XIOErrorHandler previous_io_handler = nullptr;

bool is_device_display(Display* display) {
    std::lock_guard<std::mutex> hold(registry_lock);
    return std::find(device_displays.begin(), device_displays.end(), display) != device_displays.end();
}

// A failed request of a device connection is ignored. Errors of other connections go to the
// handler that was in place before, unless that was Xlib's default, which would end the process.
int on_error(Display* display, XErrorEvent* event) {
    if (is_device_display(display)) return 0;
    if (previous_handler != nullptr && previous_handler != xlib_default_handler) {
        return previous_handler(display, event);
    }
    return 0;
}

// A lost device connection returns to Xlib, which then calls the connection's exit handler
// instead of ending the process. Other connections keep the handler they had.
int on_io_error(Display* display) {
    if (is_device_display(display)) return 0;
    if (previous_io_handler != nullptr) return previous_io_handler(display);
    return 0;
}

void install_error_handler() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Setting no handler puts Xlib's default in place; setting the former one back returns
        // the default's address, so the chain can tell it apart.
        XErrorHandler former = XSetErrorHandler(nullptr);
        xlib_default_handler = XSetErrorHandler(former);
        previous_handler = XSetErrorHandler(on_error);
        previous_io_handler = XSetIOErrorHandler(on_io_error);
    });
}

}  // namespace

void XConnection::on_connection_lost(Display*, void* self) {
    // Returning here, instead of exiting, leaves the connection marked dead inside Xlib.
    static_cast<XConnection*>(self)->lost_ = true;
}

Display* XConnection::display() {
    if (lost_) throw std::runtime_error("the connection to the X server was lost");
    if (display_ != nullptr) return display_;
    if (tried_) throw std::runtime_error("no X display could be opened for synthetic input");
    tried_ = true;
    install_error_handler();
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) throw std::runtime_error("no X display could be opened for synthetic input");
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &event_base, &error_base, &major, &minor)) {
        XCloseDisplay(display);
        throw std::runtime_error("the X server has no XTEST extension");
    }
    XSetIOErrorExitHandler(display, &XConnection::on_connection_lost, this);
    {
        std::lock_guard<std::mutex> hold(registry_lock);
        device_displays.push_back(display);
    }
    display_ = display;
    return display_;
}

}  // namespace x11
