// The process-wide input devices and controllers, and the engine built on them. Kept apart from
// the engine's logic so that code driving the engine with other parts does not pull in the real
// devices.
#include <chrono>

#include "core/process_exit.h"
#include "engine/automation_engine.h"
#include "engine/platform_adapter.h"

namespace engine {

PointerDevice& mouse() {
    static PointerDevice* device = make_pointer_device().release();
    return *device;
}

KeyboardController& keyboard_controller() {
    static KeyboardController* controller = new KeyboardController(*make_keyboard_device().release());
    return *controller;
}

WheelDevice& wheel() {
    static WheelDevice* device = make_wheel_device().release();
    return *device;
}

void install_exit_quiesce() {
    set_exit_quiesce([] { keyboard_controller().quiesce(std::chrono::milliseconds(500)); });
}

}  // namespace engine

AutomationEngine::AutomationEngine(AutomationState& state)
    : AutomationEngine(EngineParts{
          .state = state,
          .clock = engine::system_clock(),
          .rng = engine::process_random(),
          .mouse = engine::mouse(),
          .keyboard_controller = engine::keyboard_controller(),
          .wheel = engine::wheel(),
          .app_switcher = PlatformAdapter::get_app_switcher(),
          .is_windows = PlatformAdapter::is_windows(),
          .platform_name = PlatformAdapter::get_platform_name(),
      }) {}
