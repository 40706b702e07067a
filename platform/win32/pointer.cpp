// The pointer on Windows: the primary screen's size, the cursor position, and clicks sent as one
// SendInput call holding the button-down and button-up records.
#include <windows.h>

#include <cmath>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "engine/input_devices.h"

namespace engine {
namespace {

// Fraction dropped toward zero, held inside the int range; nothing for a non-finite value.
std::optional<int> whole_pixel(double v) {
    if (!std::isfinite(v)) return std::nullopt;
    const double t = std::trunc(v);
    if (t < -2147483648.0) return -2147483647 - 1;
    if (t > 2147483647.0) return 2147483647;
    return static_cast<int>(t);
}

class Win32Pointer final : public PointerDevice {
public:
    Point position() override {
        POINT p{};
        if (!GetCursorPos(&p))
            throw std::runtime_error("GetCursorPos failed (error " + std::to_string(GetLastError()) + ")");
        return {static_cast<int>(p.x), static_cast<int>(p.y)};
    }

    Point screen_size() override { return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}; }

    void move_to(double x, double y) override {
        const auto px = whole_pixel(x);
        const auto py = whole_pixel(y);
        if (!px || !py) return;
        SetCursorPos(*px, *py);
    }

    void click(MouseButton button) override {
        INPUT inputs[2] = {};
        inputs[0].type = INPUT_MOUSE;
        inputs[1].type = INPUT_MOUSE;
        const bool left = button == MouseButton::Left;
        inputs[0].mi.dwFlags = left ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_RIGHTDOWN;
        inputs[1].mi.dwFlags = left ? MOUSEEVENTF_LEFTUP : MOUSEEVENTF_RIGHTUP;
        SendInput(2, inputs, sizeof(INPUT));
    }
};

}  // namespace

std::unique_ptr<PointerDevice> make_pointer_device() { return std::make_unique<Win32Pointer>(); }

}  // namespace engine
