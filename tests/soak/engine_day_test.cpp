// A day of work: the five real worker threads, every activity on at High, over 24 hours of
// virtual time on fake devices. Nothing may stop (no thread blocked for good, no worker ending
// with an error), no key group may fall inside another, no thread may sleep while it holds keys
// down except the application chord's short wait with only its modifier down, and every device
// stays within the screen's bounds.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "engine/automation_engine.h"
#include "fakes/fake_random.h"
#include "fakes/lockstep_clock.h"
#include "fakes/log_capture.h"
#include "soak_devices.h"

namespace {

using namespace std::chrono_literals;
using soak::AlternatingSwitcher;
using soak::CountingWheel;
using soak::Faults;
using soak::GroupCheckingKeyboard;

constexpr double DAY = 24 * 3600.0;

TEST(EngineDay, FiveWorkersAtHighForADayOfVirtualTime) {
    Faults faults;
    AutomationState state;
    fakes::LockstepClock clock(5);
    fakes::SeededRandom rng(2024);
    soak::CountingPointer pointer(faults);
    GroupCheckingKeyboard keys(faults);
    engine::KeyboardController controller(keys);
    CountingWheel wheel;
    AlternatingSwitcher switcher;
    fakes::LogCapture log("automation_engine");
    std::atomic<long long> chord_waits{0};

    // The only sleep allowed with keys down: the chord's wait with the modifier alone held.
    clock.on_sleep([&](double seconds) {
        const std::vector<engine::Key> held = keys.held();
        if (held.empty()) return;
        if (held.size() == 1 && held[0] == engine::Key{engine::NamedKey::Alt} && seconds == 0.05) {
            ++chord_waits;
            return;
        }
        faults.add("a sleep of " + std::to_string(seconds) + " s with " + std::to_string(held.size()) +
                   " key(s) held down");
    });

    AutomationEngine engine(EngineParts{state, clock, rng, pointer, controller, wheel, &switcher, false, "Linux"});
    state.update_settings(
        {.clicks = true, .tabs = true, .apps = true, .scrolling = true, .movement = true, .keyboard = true});
    state.update_intensity({.mouse = INTENSITY_HIGH, .click = INTENSITY_HIGH, .scroll = INTENSITY_HIGH,
                            .tab = INTENSITY_HIGH, .app = INTENSITY_HIGH, .keyboard = INTENSITY_HIGH});
    state.start();
    const double start = clock.steady_now();
    ::testing::internal::CaptureStderr();
    engine.start_all();

    // Virtual time must keep moving: standing still for a minute of real time is a deadlock (every
    // thread blocked outside the clock).
    const auto real_start = std::chrono::steady_clock::now();
    bool moving = true;
    for (int hour = 1; hour <= 24 && moving; ++hour) {
        while (moving && !clock.wait_until(start + hour * 3600.0, 0ms)) {
            const double before = clock.steady_now();
            moving = clock.wait_until(start + hour * 3600.0, 60s) || clock.steady_now() > before;
        }
        EXPECT_EQ(engine.running_workers(), 5) << "a worker ended during hour " << hour;
    }
    const double reached = clock.steady_now() - start;
    state.shutdown();
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (engine.running_workers() > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    const bool all_left = engine.running_workers() == 0;
    const std::string errors = ::testing::internal::GetCapturedStderr();
    const double real_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - real_start).count();

    ASSERT_TRUE(moving) << "virtual time stood still at " << reached << " s";
    ASSERT_TRUE(all_left) << engine.running_workers() << " worker(s) never saw the shutdown";
    EXPECT_GE(reached, DAY);
    EXPECT_EQ(faults.count(), 0u) << faults.report();
    EXPECT_EQ(errors, "");
    EXPECT_TRUE(log.messages(spdlog::level::err).empty());
    for (const char* stop : {"Mouse automation thread stopped", "Keyboard typing thread stopped",
                             "Tab switching thread stopped", "App switching thread stopped",
                             "Scroll automation thread stopped"})
        EXPECT_EQ(log.count(stop), 1u) << stop;
    // Nothing is left held: the lock is free and no key is down.
    EXPECT_TRUE(controller.quiesce(0ms));
    EXPECT_FALSE(keys.any_held());

    // Every activity really ran all day long at its High pace (bounds far below a day's share).
    EXPECT_GT(pointer.moves.load(), 1'000'000);
    EXPECT_GT(pointer.clicks.load(), 1'000);
    EXPECT_GT(keys.presses.load(), 50'000);
    EXPECT_GT(wheel.events.load(), 10'000);
    EXPECT_GT(switcher.switches.load(), 100);
    EXPECT_GT(chord_waits.load(), 100);
    std::printf("a day in %.1f s of real time: %lld pointer moves, %lld clicks, %lld key groups, %lld wheel events, "
                "%lld switches, %lld chords, %llu sleeps\n",
                real_seconds, pointer.moves.load(), pointer.clicks.load(), keys.groups.load(), wheel.events.load(),
                switcher.switches.load(), chord_waits.load(), static_cast<unsigned long long>(clock.sleep_count()));
}

}  // namespace
