// The wheel on Windows: one SendInput call per event, each a single mouse record with the signed
// delta in mouseData (120 is one notch) and nothing else set. The result is not checked: an
// event the system does not take is lost and the next one follows.
#include <windows.h>

#include <memory>

#include "platform/input_devices.h"

namespace engine {
namespace {

static_assert(sizeof(void*) != 8 || sizeof(INPUT) == 40, "the 64-bit INPUT record is 40 bytes");

constexpr int WHEEL_NOTCH = 120;

class Win32Wheel final : public WheelDevice {
public:
    void scroll_steps(int steps) override {
        if (steps != 0) send_wheel_delta(steps * WHEEL_NOTCH);
    }

    void send_wheel_delta(int delta) override {
        INPUT in{};
        in.type = INPUT_MOUSE;
        in.mi.mouseData = static_cast<DWORD>(delta);  // two's complement for a negative delta
        in.mi.dwFlags = MOUSEEVENTF_WHEEL;
        SendInput(1, &in, sizeof(INPUT));
    }
};

}  // namespace

std::unique_ptr<WheelDevice> make_wheel_device() { return std::make_unique<Win32Wheel>(); }

}  // namespace engine
