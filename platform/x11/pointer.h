#pragma once
// The X11 pointer device with the list of monitors it works from handed in, so that a test can
// give a layout of several monitors on a server that has only one.
#include <X11/Xlib.h>

#include <functional>
#include <memory>
#include <vector>

#include "platform/input_devices.h"
#include "platform/x11/primary_monitor.h"

namespace x11 {

// The monitors of the screen whose root window is root, read on the device's own connection.
using MonitorSource = std::function<std::vector<Monitor>(Display* display, Window root)>;

// The active monitors RandR reports; none when the server lacks RandR 1.5.
std::vector<Monitor> randr_monitors(Display* display, Window root);

// The pointer measured from the primary monitor of what monitors lists (see primary_monitor_area):
// its size is the screen size, and positions are read and set in its coordinates. A move is held
// only inside the root window (and the protocol's range), so it reaches the other monitors too.
// The monitors and the root window's size are read again at every screen_size(); positions and
// moves go through the ones read last.
std::unique_ptr<engine::PointerDevice> make_pointer_device(MonitorSource monitors);

}  // namespace x11
