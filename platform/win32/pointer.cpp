// The pointer on Windows: the primary screen's size, the cursor position, and clicks sent as one
// SendInput call holding the button-down and button-up records.
//
// While the input desktop is not the user's (the screen locked, an elevation prompt shown), the
// system refuses to report the cursor. That is no fault of the device: the position read then is
// the last one known, so the pointer worker carries on and resumes where the cursor is once the
// user's desktop is back. (Placing the cursor and clicking are refused silently meanwhile.)
#include <windows.h>

#include <cmath>
#include <memory>
#include <optional>

#include "platform/input_devices.h"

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
        if (GetCursorPos(&p)) last_known_ = {static_cast<int>(p.x), static_cast<int>(p.y)};
        return last_known_;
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

private:
    // Only the pointer worker uses the device, so no lock guards this.
    Point last_known_{};
};

}  // namespace

std::unique_ptr<PointerDevice> make_pointer_device() { return std::make_unique<Win32Pointer>(); }

}  // namespace engine
