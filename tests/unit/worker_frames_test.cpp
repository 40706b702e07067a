// The typing, tab, application and scroll workers inside their loop frame: start and stop
// lines, the idle pause while the gate is shut, the first action as soon as it opens, and the
// idle pause again once the simulation stops.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "workers_rig.h"

namespace {

using workers_test::Rig;
using workers_test::seeded;

// One worker under test: its loop method, its own enable switch, its idle pause in seconds while
// the gate is shut, and the info lines it must log at start and stop.
struct Worker {
    const char* name;
    void (AutomationEngine::*body)();
    std::atomic<bool> AutomationState::*own_switch;
    double idle;
    std::string start_line, stop_line;
};

TEST(WorkerFrames, IdleUntilTheGateOpensActAtOnceThenIdleAgainUntilTheEnd) {
    const std::vector<Worker> workers{
        {"typing", &AutomationEngine::keyboard_typing, &AutomationState::enable_keyboard_activity, 0.5,
         "Keyboard typing thread started", "Keyboard typing thread stopped"},
        {"tab", &AutomationEngine::tab_switching, &AutomationState::switch_tabs, 0.1, "Tab switching thread started",
         "Tab switching thread stopped"},
        {"app", &AutomationEngine::app_switching, &AutomationState::switch_apps, 0.1,
         "App switching thread started (platform: Linux)", "App switching thread stopped"},
        {"scroll", &AutomationEngine::scroll_automation, &AutomationState::enable_scrolling, 0.1,
         "Scroll automation thread started", "Scroll automation thread stopped"},
    };
    for (const Worker& w : workers) {
        SCOPED_TRACE(w.name);
        // Each worker runs on a fresh rig with the same seed, so the workers do not share clock,
        // devices or log.
        Rig rig(seeded(9));
        // The gate is shut but the worker's own switch is on, so only the gate keeps it idle until
        // start.
        rig.state.automation_running = false;
        (rig.state.*w.own_switch) = true;
        const double t0 = rig.clock.steady_now();
        const double start_at = t0 + 1.02;
        double first_action = -1;
        auto note_action = [&] {
            if (first_action < 0 && (rig.keys.event_count() > 0 || rig.wheel.event_count() > 0))
                first_action = rig.clock.steady_now();
        };
        rig.clock.at(start_at, [&] { rig.state.start(); });
        // The shutdown at t0 + 500 ends the worker loop, so the body call below returns.
        rig.clock.at(t0 + 500, [&] { rig.state.shutdown(); });
        // The stop comes with the first sleep after the first key or wheel event.
        rig.clock.on_sleep([&](double) {
            note_action();
            // Stopping right after the first action sends the worker back to idle pauses for the
            // rest of the run.
            if (first_action >= 0 && rig.state.automation_running) rig.state.stop();
        });

        (rig.engine.*w.body)();
        // The hook captures locals of this iteration, so it is cleared before they go out of
        // scope.
        rig.clock.on_sleep(nullptr);

        ASSERT_GE(first_action, 0) << "the worker never acted";
        EXPECT_GE(first_action, start_at);
        EXPECT_LE(first_action, start_at + w.idle + 1e-9) << "the first action comes within one idle pause";
        const auto sleeps = rig.clock.sleeps();
        // With start_at 1.02 seconds after t0: an idle pause of 0.5 gives ceil(2.04) = 3 idle
        // sleeps, and 0.1 gives ceil(10.2) = 11. The small subtraction keeps an exact multiple
        // from rounding up.
        const std::size_t idle_before = static_cast<std::size_t>(std::ceil((start_at - t0) / w.idle - 1e-9));
        // Ten more sleeps are needed so the tail check below reads idle sleeps after the action.
        ASSERT_GT(sleeps.size(), idle_before + 10);
        for (std::size_t i = 0; i < idle_before; ++i) EXPECT_DOUBLE_EQ(sleeps[i], w.idle) << "sleep " << i;
        for (std::size_t i = sleeps.size() - 10; i < sleeps.size(); ++i)
            EXPECT_DOUBLE_EQ(sleeps[i], w.idle) << "idle again at the end, sleep " << i;

        const auto info = rig.log.messages(spdlog::level::info);
        auto start_line = std::find(info.begin(), info.end(), w.start_line);
        ASSERT_NE(start_line, info.end());
        EXPECT_EQ(info.back(), w.stop_line);
        // One action only: one session, one chord, one scroll.
        const auto all = rig.log.messages();
        // Each line counts as at most one action, because the comparisons are or-ed into a single
        // bool.
        int actions = 0;
        for (const auto& line : all) {
            actions += line.rfind("Starting typing session", 0) == 0 || line == "Tab switch executed" ||
                       line == "App switch executed (keyboard shortcut)" || line.rfind("Scroll: ", 0) == 0;
        }
        EXPECT_EQ(actions, 1);
    }
}

}  // namespace
