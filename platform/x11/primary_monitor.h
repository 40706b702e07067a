#pragma once
// Which part of the X screen the pointer device measures from. The root window spans every monitor
// side by side; the device gives the primary monitor's size as the screen size and positions from
// its top-left corner, so that the pointer worker's targets stay on it and the caption-button
// corner is its own top-right. A move itself may reach any monitor.
#include <vector>

namespace x11 {

// A rectangle of root-window pixels.
struct Area {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Area&) const = default;
};

// A monitor as RandR lists it.
struct Monitor {
    Area area;
    bool primary = false;
    bool operator==(const Monitor&) const = default;
};

// The primary monitor's rectangle: the monitor marked primary; when none is marked, the one whose
// top-left corner is the root's origin; else the first listed; with no monitors, root.
Area primary_monitor_area(const std::vector<Monitor>& monitors, Area root);

}  // namespace x11
