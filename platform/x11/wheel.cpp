// Whole wheel steps on X11 through XTest: button 4 scrolls up, button 5 down, one press and
// release per step. The pause after a step belongs to the caller.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cstdlib>
#include <memory>
#include <mutex>

#include "platform/input_devices.h"
#include "platform/x11/x_connection.h"

namespace engine {
namespace {

constexpr int WHEEL_NOTCH = 120;

class X11Wheel final : public WheelDevice {
public:
    void scroll_steps(int steps) override {
        if (steps == 0) return;
        std::lock_guard<std::mutex> hold(lock_);
        Display* display = connection_.display();
        const unsigned int button = steps > 0 ? 4 : 5;
        for (int i = 0; i < std::abs(steps); ++i) {
            XTestFakeButtonEvent(display, button, True, CurrentTime);
            XTestFakeButtonEvent(display, button, False, CurrentTime);
        }
        XFlush(display);
    }

    // X11 knows only whole steps: the delta counts in notches, any part of a notch is dropped.
    void send_wheel_delta(int delta) override { scroll_steps(delta / WHEEL_NOTCH); }

private:
    std::mutex lock_;
    x11::XConnection connection_;
};

}  // namespace

std::unique_ptr<WheelDevice> make_wheel_device() { return std::make_unique<X11Wheel>(); }

}  // namespace engine
