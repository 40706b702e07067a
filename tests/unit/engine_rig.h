#pragma once
// An engine on fakes: virtual clock, a chosen generator, recording devices and a scripted
// switcher. Drives single passes on the test's own thread.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "engine/automation_engine.h"
#include "fakes/fake_app_switcher.h"
#include "fakes/fake_clock.h"
#include "fakes/fake_devices.h"
#include "fakes/fake_random.h"

struct EngineRig {
    explicit EngineRig(std::unique_ptr<engine::Random> generator = std::make_unique<fakes::SeededRandom>(7),
                       engine::Point screen = {1920, 1080}, engine::Point position = {960, 540},
                       std::string platform = "Linux")
        : platform_name(std::move(platform)),
          rng(std::move(generator)),
          pointer(screen, position, &clock),
          keys(&clock),
          wheel(&clock) {}

    std::string platform_name;  // as PlatformAdapter names the system
    AutomationState state;
    fakes::FakeClock clock;
    std::unique_ptr<engine::Random> rng;
    fakes::RecordingPointer pointer;
    fakes::RecordingKeyboard keys;
    engine::KeyboardController keyboard{keys};
    fakes::RecordingWheel wheel;
    fakes::FakeAppSwitcher switcher;
    AutomationEngine engine{EngineParts{
        .state = state,
        .clock = clock,
        .rng = *rng,
        .mouse = pointer,
        .keyboard_controller = keyboard,
        .wheel = wheel,
        .app_switcher = &switcher,
        .is_windows = false,
        .platform_name = platform_name,
    }};

    // Simulation on with pointer movement (and optionally clicks) switched on.
    void run_pointer(bool clicks = false) {
        state.automation_running = true;
        state.enable_mouse_movement = true;
        state.enable_clicks = clicks;
    }
};

// Parts for real threads: virtual time runs a thousand times faster than real time. Make it with
// fakes::kept: the detached workers may outlive a test that failed.
struct ThreadedRig {
    explicit ThreadedRig(std::uint64_t seed = 99) : rng(seed) {}

    AutomationState state;
    fakes::ScaledClock clock{1000.0};
    fakes::SeededRandom rng;
    fakes::RecordingPointer pointer{{1920, 1080}, {960, 540}};
    fakes::RecordingKeyboard keys;
    engine::KeyboardController keyboard{keys};
    fakes::RecordingWheel wheel;
    fakes::FakeAppSwitcher switcher;
    AutomationEngine engine{EngineParts{state, clock, rng, pointer, keyboard, wheel, &switcher, false, "Linux"}};

    std::size_t key_and_wheel_events() const { return keys.event_count() + wheel.event_count(); }
};
