// The pointer on X11 through XTest, on a connection of its own. The screen is the root window
// (all monitors together; the same as the primary screen on a single monitor).
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cmath>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/input_devices.h"
#include "platform/x11/x_connection.h"

namespace engine {
namespace {

// The coordinate XTest carries: fraction dropped toward zero, inside the protocol's 16-bit range
// (larger values would wrap around); nothing for a non-finite value.
std::optional<int> wire_coordinate(double v) {
    if (!std::isfinite(v)) return std::nullopt;
    const double t = std::trunc(v);
    if (t < -32768.0) return -32768;
    if (t > 32767.0) return 32767;
    return static_cast<int>(t);
}

class X11Pointer final : public PointerDevice {
public:
    Point position() override {
        std::lock_guard<std::mutex> hold(lock_);
        Display* display = connection_.display();
        Window root_return = 0, child_return = 0;
        int root_x = 0, root_y = 0, win_x = 0, win_y = 0;
        unsigned int mask = 0;
        XQueryPointer(display, DefaultRootWindow(display), &root_return, &child_return, &root_x, &root_y, &win_x,
                      &win_y, &mask);
        return {root_x, root_y};
    }

    Point screen_size() override {
        std::lock_guard<std::mutex> hold(lock_);
        Display* display = connection_.display();
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(display, DefaultRootWindow(display), &attributes)) return {0, 0};
        return {attributes.width, attributes.height};
    }

    void move_to(double x, double y) override {
        const auto wx = wire_coordinate(x);
        const auto wy = wire_coordinate(y);
        if (!wx || !wy) return;
        std::lock_guard<std::mutex> hold(lock_);
        Display* display = connection_.display();
        XTestFakeMotionEvent(display, -1, *wx, *wy, CurrentTime);
        XFlush(display);
    }

    void click(MouseButton button) override {
        const unsigned int number = button == MouseButton::Left ? 1 : 3;
        std::lock_guard<std::mutex> hold(lock_);
        Display* display = connection_.display();
        XTestFakeButtonEvent(display, number, True, CurrentTime);
        XTestFakeButtonEvent(display, number, False, CurrentTime);
        XFlush(display);
    }

private:
    std::mutex lock_;
    x11::XConnection connection_;
};

}  // namespace

std::unique_ptr<PointerDevice> make_pointer_device() { return std::make_unique<X11Pointer>(); }

}  // namespace engine
