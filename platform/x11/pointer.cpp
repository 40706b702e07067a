// The pointer on X11 through XTest, on a connection of its own, on the primary monitor: the
// root window spans all monitors, so positions are offset by the primary monitor's origin and
// held on it.
#include "platform/x11/pointer.h"

#include <X11/extensions/XTest.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/x11/x_connection.h"

namespace x11 {
namespace {

using engine::MouseButton;
using engine::Point;

// The coordinate XTest carries: inside the protocol's 16-bit range (larger values would wrap
// around).
int wire_coordinate(long long v) { return static_cast<int>(std::clamp<long long>(v, -32768, 32767)); }

// A finite coordinate on the monitor: fraction dropped toward zero, held inside [0, size) when the
// size is known (else inside the wire's range).
long long monitor_coordinate(double v, int size) {
    const double t = std::trunc(v);
    if (size <= 0) return static_cast<long long>(std::clamp(t, -32768.0, 32767.0));
    return static_cast<long long>(std::clamp(t, 0.0, size - 1.0));
}

class X11Pointer final : public engine::PointerDevice {
public:
    explicit X11Pointer(MonitorSource monitors) : monitors_(std::move(monitors)) {}

    Point position() override {
        std::lock_guard<std::mutex> hold(lock_);
        Display* display = connection_.display();
        const Area area = monitor(display);
        Window root_return = 0, child_return = 0;
        int root_x = 0, root_y = 0, win_x = 0, win_y = 0;
        unsigned int mask = 0;
        XQueryPointer(display, DefaultRootWindow(display), &root_return, &child_return, &root_x, &root_y, &win_x,
                      &win_y, &mask);
        return {root_x - area.x, root_y - area.y};
    }

    Point screen_size() override {
        std::lock_guard<std::mutex> hold(lock_);
        area_ = read_monitor(connection_.display());
        return {area_->width, area_->height};
    }

    void move_to(double x, double y) override {
        if (!std::isfinite(x) || !std::isfinite(y)) return;
        std::lock_guard<std::mutex> hold(lock_);
        Display* display = connection_.display();
        const Area area = monitor(display);
        const long long mx = monitor_coordinate(x, area.width);
        const long long my = monitor_coordinate(y, area.height);
        XTestFakeMotionEvent(display, -1, wire_coordinate(area.x + mx), wire_coordinate(area.y + my), CurrentTime);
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
    // The primary monitor as the server describes it now; an empty area when the root window
    // cannot be read.
    Area read_monitor(Display* display) {
        const Window root = DefaultRootWindow(display);
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(display, root, &attributes)) return {};
        return primary_monitor_area(monitors_(display, root), {0, 0, attributes.width, attributes.height});
    }

    // The monitor read last, read now when none was.
    Area monitor(Display* display) {
        if (!area_) area_ = read_monitor(display);
        return *area_;
    }

    MonitorSource monitors_;
    std::mutex lock_;
    XConnection connection_;
    std::optional<Area> area_;
};

}  // namespace

std::vector<Monitor> randr_monitors(Display* display, Window root) {
    int event_base = 0, error_base = 0;
    if (!XRRQueryExtension(display, &event_base, &error_base)) return {};
    int major = 0, minor = 0;
    if (!XRRQueryVersion(display, &major, &minor) || major < 1 || (major == 1 && minor < 5)) return {};
    int count = 0;
    XRRMonitorInfo* found = XRRGetMonitors(display, root, True, &count);
    if (found == nullptr) return {};
    std::vector<Monitor> monitors;
    for (int i = 0; i < count; ++i)
        monitors.push_back({{found[i].x, found[i].y, found[i].width, found[i].height}, found[i].primary != 0});
    XRRFreeMonitors(found);
    return monitors;
}

std::unique_ptr<engine::PointerDevice> make_pointer_device(MonitorSource monitors) {
    return std::make_unique<X11Pointer>(std::move(monitors));
}

}  // namespace x11

namespace engine {

std::unique_ptr<PointerDevice> make_pointer_device() { return x11::make_pointer_device(x11::randr_monitors); }

}  // namespace engine
