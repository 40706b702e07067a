// The loop frame all workers share, and the five worker threads.
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine_rig.h"
#include "fakes/kept.h"
#include "fakes/log_capture.h"

namespace {

using namespace std::chrono_literals;

// ---- One frame on the test's thread ----

struct FrameCase {
    // Suffix of the generated test name, returned by the name generator in the instantiation
    // below; gtest needs it to be a valid identifier and unique among the cases.
    const char* name;
    bool running;
    bool own_switch;
    // Passes run only when both running and own_switch are true, so only the RunningAndOn case
    // sets this.
    bool expect_passes;
};

class WorkerFrameTest : public ::testing::TestWithParam<FrameCase> {};

TEST_P(WorkerFrameTest, PassesRunOnlyWhileRunningWithTheSwitchOnAndTheFrameEndsOnShutdown) {
    const FrameCase& c = GetParam();
    EngineRig rig;
    rig.state.automation_running = c.running;
    std::atomic<bool> own_switch{c.own_switch};
    const double t0 = rig.clock.steady_now();
    // The shutdown at 10 s of fake time is the frame's only way out, so every case counts its
    // passes or pauses against that bound.
    rig.clock.at(t0 + 10.0, [&] { rig.state.shutdown(); });
    int passes = 0;

    fakes::LogCapture log("automation_engine");
    // Each pass sleeps 1 s of fake time, so with the gate open the frame passes at 0, 1, … 9 s and
    // sees the shutdown at 10 s: ten passes and no 0.25 s idle pauses between them.
    rig.engine.run_worker_frame(own_switch, 0.25, "Worker started", "Worker stopped", [&] {
        ++passes;
        rig.clock.sleep_for(1.0);
    });

    // Exactly the two lines handed to the frame are logged at info, once each, whether or not any
    // pass ran.
    EXPECT_EQ(log.messages(spdlog::level::info), (std::vector<std::string>{"Worker started", "Worker stopped"}));
    const auto sleeps = rig.clock.sleeps();
    if (c.expect_passes) {
        EXPECT_EQ(passes, 10);
        for (double s : sleeps) EXPECT_EQ(s, 1.0);
    } else {
        // With the gate shut the frame only idles: 10 s divided by 0.25 s gives 40 pauses before
        // the shutdown is seen.
        EXPECT_EQ(passes, 0);
        EXPECT_EQ(sleeps.size(), 40u);
        for (double s : sleeps) EXPECT_EQ(s, 0.25);
    }
}

INSTANTIATE_TEST_SUITE_P(Gate, WorkerFrameTest,
                         ::testing::Values(FrameCase{"Stopped", false, true, false},
                                           FrameCase{"SwitchOff", true, false, false},
                                           FrameCase{"BothOff", false, false, false},
                                           FrameCase{"RunningAndOn", true, true, true}),
                         [](const ::testing::TestParamInfo<FrameCase>& info) { return std::string(info.param.name); });

TEST(WorkerFrameTest, ASwitchTurnedOnIsSeenWithinOneIdlePause) {
    EngineRig rig;
    rig.state.automation_running = true;
    std::atomic<bool> own_switch{false};
    const double t0 = rig.clock.steady_now();
    // The switch flips between the pause ending at 3.0 s and the one ending at 3.5 s, so the frame
    // only notices it at 3.5 s, not at 3.05 s.
    rig.clock.at(t0 + 3.05, [&] { own_switch = true; });
    double first_pass = -1;
    rig.engine.run_worker_frame(own_switch, 0.5, "s", "e", [&] {
        first_pass = rig.clock.steady_now() - t0;
        // Shutting down inside the pass ends the frame after this first pass, so first_pass is
        // written once.
        rig.state.shutdown();
    });
    EXPECT_DOUBLE_EQ(first_pass, 3.5);
}

// ---- The five threads ----

// Waits in real time until pred holds or the bound passes, which only a hang reaches.
template <class Pred>
bool eventually(Pred pred, std::chrono::milliseconds bound = 30000ms) {
    // The predicate is polled every 2 ms of real time, and checked once more after the bound, so a
    // condition that turns true at the last moment still counts.
    const auto end = std::chrono::steady_clock::now() + bound;
    while (std::chrono::steady_clock::now() < end) {
        if (pred()) return true;
        std::this_thread::sleep_for(2ms);
    }
    return pred();
}

// Both lists keep the same worker order; index 0 is the mouse worker, which the failing-device
// test sets apart from the other four.
const std::vector<std::string> kStartLines = {
    "Mouse automation thread started (screen: 1920x1080)", "Keyboard typing thread started",
    "Tab switching thread started", "App switching thread started (platform: Linux)",
    "Scroll automation thread started"};
const std::vector<std::string> kStopLines = {"Mouse automation thread stopped", "Keyboard typing thread stopped",
                                             "Tab switching thread stopped", "App switching thread stopped",
                                             "Scroll automation thread stopped"};

ThreadedRig* new_threaded_rig() { return &fakes::kept<ThreadedRig>(); }

TEST(EngineThreadsTest, FiveWorkersIdleUntilRunAndOnlyTheSwitchedOnOneActs) {
    ThreadedRig& rig = *new_threaded_rig();
    fakes::LogCapture log("automation_engine");
    rig.engine.start_all();

    // Five entries with five distinct ids show that each worker runs on its own thread.
    EXPECT_EQ(rig.engine.threads.size(), 5u);
    EXPECT_EQ(std::set<std::thread::id>(rig.engine.threads.begin(), rig.engine.threads.end()).size(), 5u);
    EXPECT_EQ(log.count("Started 5 automation threads"), 1u);
    for (const auto& line : kStartLines) EXPECT_TRUE(eventually([&] { return log.contains(line); })) << line;
    EXPECT_EQ(rig.engine.running_workers(), 5);

    // Switches on, simulation stopped: nothing happens (about 60 s of virtual time).
    rig.state.update_settings({.clicks = true, .movement = true});
    std::this_thread::sleep_for(60ms);
    EXPECT_EQ(rig.pointer.event_count(), 0u);

    // Running with clicks on but movement off: still no pointer activity.
    rig.state.update_settings({.movement = false});
    rig.state.start();
    std::this_thread::sleep_for(60ms);
    EXPECT_EQ(rig.pointer.event_count(), 0u);

    // Movement on: the pointer moves, no other device sees anything.
    rig.state.update_settings({.movement = true});
    EXPECT_TRUE(eventually([&] { return rig.pointer.moves().size() > 20; }));
    EXPECT_EQ(rig.key_and_wheel_events(), 0u);

    rig.state.shutdown();
    // Every worker sees the shutdown and logs its stop line exactly once before counting itself
    // out.
    EXPECT_TRUE(eventually([&] { return rig.engine.running_workers() == 0; }));
    for (const auto& line : kStopLines) EXPECT_EQ(log.count(line), 1u) << line;

    // A start after the shutdown has no worker left to act on it.
    const std::size_t before = rig.pointer.event_count();
    rig.state.start();
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(rig.pointer.event_count(), before);
}

enum class Device { Pointer, Keys, Wheel };

struct OneSwitchCase {
    const char* name;
    SettingsUpdate on;
    Device device;
};

class EngineOneSwitchTest : public ::testing::TestWithParam<OneSwitchCase> {};

TEST_P(EngineOneSwitchTest, OnlyTheSwitchedOnWorkerActs) {
    const OneSwitchCase& c = GetParam();
    ThreadedRig& rig = *new_threaded_rig();
    rig.engine.start_all();
    rig.state.update_settings(c.on);
    rig.state.start();
    // The switch has no default; the final return only covers a value outside the three
    // enumerators.
    auto count = [&](Device d) {
        switch (d) {
            case Device::Pointer: return rig.pointer.event_count();
            case Device::Keys: return rig.keys.event_count();
            case Device::Wheel: return rig.wheel.event_count();
        }
        return std::size_t{0};
    };
    EXPECT_TRUE(eventually([&] { return count(c.device) > 0; }));
    // The extra 50 ms gives any worker that should stay idle time to reach its device before the
    // shutdown.
    std::this_thread::sleep_for(50ms);
    rig.state.shutdown();
    EXPECT_TRUE(eventually([&] { return rig.engine.running_workers() == 0; }));
    for (Device other : {Device::Pointer, Device::Keys, Device::Wheel}) {
        if (other == c.device) continue;
        EXPECT_EQ(count(other), 0u) << static_cast<int>(other);
    }
}

// Tabs and Apps land on the keyboard device just as Typing does, so these cases tell keyboard
// activity apart from pointer and wheel activity, not one keyboard worker from another.
INSTANTIATE_TEST_SUITE_P(Workers, EngineOneSwitchTest,
                         ::testing::Values(OneSwitchCase{"Pointer", {.movement = true}, Device::Pointer},
                                           OneSwitchCase{"Typing", {.keyboard = true}, Device::Keys},
                                           OneSwitchCase{"Tabs", {.tabs = true}, Device::Keys},
                                           OneSwitchCase{"Apps", {.apps = true}, Device::Keys},
                                           OneSwitchCase{"Scrolling", {.scrolling = true}, Device::Wheel}),
                         [](const ::testing::TestParamInfo<OneSwitchCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(EngineThreadsTest, AFailingDeviceEndsItsWorkerAloneWithAMessageAndNoStopLine) {
    ThreadedRig& rig = *new_threaded_rig();
    fakes::LogCapture log("automation_engine");
    ::testing::internal::CaptureStderr();
    rig.engine.start_all();
    rig.state.update_settings({.movement = true});
    rig.state.start();
    ASSERT_TRUE(eventually([&] { return rig.pointer.moves().size() > 5; }));

    // Only the pointer fails from here on; the keyboard, wheel and switcher workers keep running.
    rig.pointer.fail("pointer device unplugged");
    // The message is written before the worker counts itself out.
    const bool ended = eventually([&] { return rig.engine.running_workers() == 4; });
    // Stderr is taken back before the ASSERT, so an early return on failure does not leave the
    // capture running into later tests.
    const std::string errors = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(ended);
    EXPECT_NE(errors.find("Exception in thread _mouse_automation: pointer device unplugged"), std::string::npos)
        << errors;
    // A worker ended by an exception writes the exception line to stderr but never its stop line.
    EXPECT_EQ(log.count("Mouse automation thread stopped"), 0u);

    // The other four still run: they see the shutdown and say so.
    rig.state.shutdown();
    EXPECT_TRUE(eventually([&] { return rig.engine.running_workers() == 0; }));
    // Index 0 is the mouse stop line, so the loop covers only the four workers that were still
    // running.
    for (std::size_t i = 1; i < kStopLines.size(); ++i) EXPECT_EQ(log.count(kStopLines[i]), 1u) << kStopLines[i];
    EXPECT_EQ(log.count(kStopLines[0]), 0u);
}

TEST(EngineThreadsTest, AFailedScreenQueryEndsThePointerWorkerBeforeItsStartLine) {
    ThreadedRig& rig = *new_threaded_rig();
    // A 0x0 screen makes the pointer worker fail at its screen query, before it logs a start line
    // or sends any device event.
    rig.pointer.set_screen({0, 0});
    fakes::LogCapture log("automation_engine");
    ::testing::internal::CaptureStderr();
    rig.engine.start_all();
    rig.state.update_settings({.clicks = true, .movement = true});
    rig.state.start();
    const bool ended = eventually([&] { return rig.engine.running_workers() == 4; });
    const std::string errors = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(ended);
    EXPECT_NE(errors.find("Exception in thread _mouse_automation: screen size query failed (0x0)"),
              std::string::npos)
        << errors;
    EXPECT_EQ(rig.pointer.event_count(), 0u);
    // No mouse worker line appears at all, started or stopped, since the worker ended before
    // logging either.
    for (const auto& line : log.messages())
        EXPECT_EQ(line.find("Mouse automation thread"), std::string::npos) << line;
    // The remaining four workers still need the shutdown to leave; the count reaching 0 shows none
    // of them was dragged down by the failure.
    rig.state.shutdown();
    EXPECT_TRUE(eventually([&] { return rig.engine.running_workers() == 0; }));
}

}  // namespace
