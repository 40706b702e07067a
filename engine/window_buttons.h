#pragma once
// Where a maximised window keeps its caption buttons (minimise, maximise, close) on each system:
// the pointer worker never clicks there, since a click could close the user's application.
#include <string>

#include "platform/input_devices.h"

namespace engine {

// A rectangle of screen pixels: left and top included, right and bottom excluded.
struct Band {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool contains(Point p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    bool operator==(const Band&) const = default;
};

// The corner of the primary screen (screen_width x screen_height, as the pointer device reports
// it) that holds a maximised window's caption buttons on the system named platform_name
// ("Windows", "macOS", or another system's own name, such as "Linux").
Band window_buttons_band(const std::string& platform_name, int screen_width, int screen_height);

// Whether a click at pointer could land on a maximised window's caption buttons.
bool in_window_buttons_band(const std::string& platform_name, Point pointer, int screen_width, int screen_height);

}  // namespace engine
