#include "platform/x11/primary_monitor.h"

#include <algorithm>

namespace x11 {

Area primary_monitor_area(const std::vector<Monitor>& monitors, Area root) {
    if (monitors.empty()) return root;
    const auto marked = std::find_if(monitors.begin(), monitors.end(), [](const Monitor& m) { return m.primary; });
    if (marked != monitors.end()) return marked->area;
    const auto at_origin = std::find_if(monitors.begin(), monitors.end(),
                                        [&](const Monitor& m) { return m.area.x == root.x && m.area.y == root.y; });
    if (at_origin != monitors.end()) return at_origin->area;
    return monitors.front().area;
}

}  // namespace x11
