// The pointer on X11 through XTest, on a connection of its own, measured from the primary
// monitor: the root window spans all monitors, so positions are offset by the primary monitor's
// origin, and the screen size is that monitor's, so the pointer worker's targets stay on it. A
// move itself goes anywhere on the root window (held inside it and inside the protocol's range),
// so a glide that starts on another monitor travels from there, as SetCursorPos does on Windows.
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

// A finite coordinate, given from the primary monitor's origin, on the root window: fraction
// dropped toward zero, then held inside [0, root_size) when the root's size is known (else inside
// the wire's range).
long long root_coordinate(double v, int origin, int root_size) {
    const double on_root = std::trunc(v) + origin;
    if (root_size <= 0) return static_cast<long long>(std::clamp(on_root, -32768.0, 32767.0));
    return static_cast<long long>(std::clamp(on_root, 0.0, root_size - 1.0));
}

class X11Pointer final : public engine::PointerDevice {
public:
    explicit X11Pointer(MonitorSource monitors) : monitors_(std::move(monitors)) {}

    Point position() override {
        std::lock_guard<std::mutex> hold(lock_);
        Display* display = connection_.display();
        const Area area = layout(display).primary;
        Window root_return = 0, child_return = 0;
        int root_x = 0, root_y = 0, win_x = 0, win_y = 0;
        unsigned int mask = 0;
        XQueryPointer(display, DefaultRootWindow(display), &root_return, &child_return, &root_x, &root_y, &win_x,
                      &win_y, &mask);
        return {root_x - area.x, root_y - area.y};
    }

    Point screen_size() override {
        std::lock_guard<std::mutex> hold(lock_);
        layout_ = read_layout(connection_.display());
        return {layout_->primary.width, layout_->primary.height};
    }

    void move_to(double x, double y) override {
        if (!std::isfinite(x) || !std::isfinite(y)) return;
        std::lock_guard<std::mutex> hold(lock_);
        Display* display = connection_.display();
        const Layout now = layout(display);
        const long long rx = root_coordinate(x, now.primary.x, now.root.width);
        const long long ry = root_coordinate(y, now.primary.y, now.root.height);
        XTestFakeMotionEvent(display, -1, wire_coordinate(rx), wire_coordinate(ry), CurrentTime);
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
    // The root window, which moves are held inside, and the primary monitor on it, which
    // positions are measured from.
    struct Layout {
        Area root;
        Area primary;
    };

    // The layout as the server describes it now; empty areas when the root window cannot be read.
    Layout read_layout(Display* display) {
        const Window root = DefaultRootWindow(display);
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(display, root, &attributes)) return {};
        const Area root_area{0, 0, attributes.width, attributes.height};
        return {root_area, primary_monitor_area(monitors_(display, root), root_area)};
    }

    // The layout read last, read now when none was.
    Layout layout(Display* display) {
        if (!layout_) layout_ = read_layout(display);
        return *layout_;
    }

    MonitorSource monitors_;
    std::mutex lock_;
    XConnection connection_;
    std::optional<Layout> layout_;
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
