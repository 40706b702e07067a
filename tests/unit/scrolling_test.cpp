// The scroll worker on a virtual clock: the exact wheel events of both ways, a stop in the
// middle, the draws by level, and the log line.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "workers_rig.h"

namespace {

using workers_test::Rig;
using workers_test::seeded;

// Bounds are inclusive with a 1e-9 slack, so a value computed exactly at a range end, such as a
// rest of 3 or 30, still passes.
bool within(double value, double low, double high) { return value >= low - 1e-9 && value <= high + 1e-9; }

// Returns the values in order and records a failure for any event of another kind, so a Windows
// scroll that sends even one whole-step event fails the test.
std::vector<int> values(const std::vector<fakes::WheelEvent>& events, fakes::WheelEvent::Kind kind) {
    std::vector<int> out;
    for (const auto& e : events) {
        EXPECT_TRUE(e.kind == kind) << "a wheel event of the other kind";
        out.push_back(e.value);
    }
    return out;
}

// Amounts are notches of 120 units, sent as small deltas whose sum must match exactly: for 5 over
// 0.8 s, 80 deltas alternating 7 and 8 give 40 * 7 + 40 * 8 = 600 = 5 * 120; for -20 over 0.3 s,
// 300 deltas of -8 give -2400.
TEST(WindowsScroll, FineDeltasAddUpToWholeNotches) {
    struct Case {
        int amount;
        double duration;
        std::vector<int> events;
    };
    // Tiles the pattern and then truncates it to n, so repeat(80, {7, 8}) is 7, 8, 7, 8 and so on,
    // 80 values long, ending on 8.
    auto repeat = [](int n, std::vector<int> pattern) {
        std::vector<int> out;
        while (static_cast<int>(out.size()) < n) out.insert(out.end(), pattern.begin(), pattern.end());
        out.resize(n);
        return out;
    };
    const std::vector<Case> cases{
        {5, 0.8, repeat(80, {7, 8})},     {-5, 0.8, repeat(80, {-7, -8})}, {-20, 0.3, repeat(300, {-8})},
        {35, 0.1, repeat(525, {8})},      {7, 0.5, repeat(105, {8})},     {-6, 1.0, repeat(90, {-8})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("amount " + std::to_string(c.amount));
        // The second argument picks the Windows delta path (true) or the whole-step path (false),
        // as the SmoothScroll tests vary it.
        Rig rig(seeded(1), true);
        rig.engine.smooth_scroll(c.amount, c.duration);
        EXPECT_EQ(values(rig.wheel.events(), fakes::WheelEvent::Kind::Delta), c.events) << "no leftover either";
        EXPECT_EQ(rig.wheel.total_delta(), c.amount * 120);
        const auto sleeps = rig.clock.sleeps();
        ASSERT_EQ(sleeps.size(), c.events.size()) << "one sleep after every step";
        // The duration is split evenly over the steps: 0.8 / 80 = 0.01 s after each delta.
        for (double s : sleeps) EXPECT_NEAR(s, c.duration / c.events.size(), 1e-12);
    }
}

// The expected step counts are fixed per case: 5 units give 30 steps and -12 give -36. Each step
// is followed by the fixed 0.1 s pause and then duration / steps, for example 0.6 / 30 = 0.02 s.
TEST(WholeStepScroll, OneWheelStepAtATimeWithItsPause) {
    struct Case {
        int amount;
        double duration;
        int steps;  // signed: the direction
    };
    for (const Case& c : {Case{5, 0.6, 30}, Case{-12, 0.5, -36}, Case{35, 0.35, 105}, Case{-1, 0.3, -30}}) {
        SCOPED_TRACE("amount " + std::to_string(c.amount));
        Rig rig(seeded(1), false);
        rig.engine.smooth_scroll(c.amount, c.duration);
        const int n = std::abs(c.steps);
        EXPECT_EQ(values(rig.wheel.events(), fakes::WheelEvent::Kind::Steps),
                  std::vector<int>(n, c.steps > 0 ? 1 : -1));
        const auto sleeps = rig.clock.sleeps();
        // Sleeps alternate: the pause is at each even index and the step's share of the duration
        // at the following odd one.
        ASSERT_EQ(sleeps.size(), static_cast<std::size_t>(2 * n));
        for (int i = 0; i < n; ++i) {
            EXPECT_DOUBLE_EQ(sleeps[2 * i], 0.1) << "the pause after a whole step";
            EXPECT_NEAR(sleeps[2 * i + 1], c.duration / n, 1e-12);
        }
        // For amount 5: 0.6 + 0.1 * 30 = 3.6 s in all, so the pauses come on top of the requested
        // duration rather than inside it.
        EXPECT_NEAR(rig.clock.total_slept(), c.duration + 0.1 * n, 1e-9);
    }
}

TEST(SmoothScroll, AmountZeroSendsNothingEitherWay) {
    for (bool windows : {false, true}) {
        Rig rig(seeded(1), windows);
        rig.engine.smooth_scroll(0, 0.5);
        EXPECT_EQ(rig.wheel.event_count(), 0u);
    }
}

// Stops the simulation (or the application) during the n-th sleep of the scroll.
TEST(SmoothScroll, AStopEndsTheScrollBeforeItsNextStepAndTheRestIsStillSlept) {
    struct Case {
        const char* name;
        bool windows;
        std::function<void(AutomationState&)> act;
    };
    const std::vector<Case> cases{
        {"whole steps, stop", false, [](AutomationState& s) { s.stop(); }},
        {"whole steps, shutdown", false, [](AutomationState& s) { s.shutdown(); }},
        {"Windows, stop", true, [](AutomationState& s) { s.stop(); }},
        {"Windows, shutdown", true, [](AutomationState& s) { s.shutdown(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Scrolling must be enabled for scroll_pass to scroll at all, unlike smooth_scroll, which
        // the other tests call directly.
        Rig rig(seeded(3), c.windows);
        rig.state.enable_scrolling = true;
        std::size_t events_at_stop = 0, sleeps = 0;
        rig.clock.on_sleep([&](double) {
            // The seventh sleep is inside the scroll for both paths. On the Windows path it is a
            // step sleep; on the whole-step path, index 6 is a pause.
            if (++sleeps == 7) {
                events_at_stop = rig.wheel.event_count();
                c.act(rig.state);
            }
        });
        rig.engine.scroll_pass();
        // Clearing the hook stops it from outliving the captured locals' use in later assertions.
        rig.clock.on_sleep(nullptr);
        EXPECT_GT(events_at_stop, 0u);
        EXPECT_EQ(rig.wheel.event_count(), events_at_stop) << "an event after the stop";
        const auto all = rig.clock.sleeps();
        // Whole steps: the stop comes in a step's pause, so its step sleep still follows.
        ASSERT_EQ(all.size(), c.windows ? 8u : 9u);
        // The final sleep is the rest between passes, which still happens after a stop.
        EXPECT_TRUE(within(all.back(), 3, 30)) << "the rest " << all.back();
    }
}

// The enabled flag is changed at every sleep, yet the scroll already started keeps going: the full
// -20 * 120 = -2400 units still arrive.
TEST(SmoothScroll, SwitchingScrollingOffDoesNotCutAScrollShort) {
    Rig rig(seeded(3), true);
    rig.state.enable_scrolling = true;
    rig.clock.on_sleep([&](double) { rig.state.enable_scrolling = false; });
    rig.engine.smooth_scroll(-20, 0.3);
    EXPECT_EQ(rig.wheel.total_delta(), -2400);
}

TEST(ScrollPass, DrawsByLevel) {
    struct Case {
        int level;
        double amount, duration, rest;  // means
    };
    // Means over 10000 passes, each checked within 5%. Level 5 expects the same means as level 2,
    // so a level above 2 draws like High.
    const std::vector<Case> cases{
        {0, 10.825, 0.6975, 19.875}, {1, 16.3, 0.51, 15.0}, {2, 23.175, 0.34, 10.125}, {5, 23.175, 0.34, 10.125}};
    // The line carries the signed amount and a duration with exactly two decimals. The captures
    // are parsed back to tie the log to what was scrolled.
    static const std::regex line(R"(^Scroll: (-?\d+) units over (\d+\.\d\d)s$)");
    // The direction counts are pooled over all levels, because the share of downward scrolls is
    // checked once at the end.
    long long down = 0, all = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        Rig rig(seeded(60 + c.level), true);
        rig.state.enable_scrolling = true;
        rig.state.scroll_intensity = c.level;
        const int passes = 10000;
        double amounts = 0, durations = 0, rests = 0;
        for (int i = 0; i < passes; ++i) {
            // Each pass starts from an empty log, sleep list and wheel, so the single debug line,
            // total_delta and sleeps().back() all belong to that pass alone.
            rig.log.clear();
            rig.clock.clear_sleeps();
            rig.wheel.clear();
            rig.engine.scroll_pass();
            const auto debug = rig.log.messages(spdlog::level::debug);
            ASSERT_EQ(debug.size(), 1u);
            std::smatch m;
            ASSERT_TRUE(std::regex_match(debug[0], m, line)) << debug[0];
            const int amount = std::stoi(m[1]);
            const double duration = std::stod(m[2]);
            ASSERT_EQ(rig.wheel.total_delta(), amount * 120) << "the logged amount is the one scrolled";
            ASSERT_TRUE(within(std::abs(amount), 5, 35)) << amount;
            ASSERT_TRUE(within(duration, 0.1, 1.0)) << duration;
            const double rest = rig.clock.sleeps().back();
            ASSERT_TRUE(within(rest, 3, 30)) << rest;
            down += amount < 0;
            ++all;
            amounts += std::abs(amount);
            durations += duration;
            rests += rest;
        }
        EXPECT_NEAR(amounts / passes, c.amount, c.amount * 0.05);
        EXPECT_NEAR(durations / passes, c.duration, c.duration * 0.05);
        EXPECT_NEAR(rests / passes, c.rest, c.rest * 0.05);
    }
    EXPECT_NEAR(static_cast<double>(down) / all, 0.85, 0.01) << "most scrolls go down";
}

TEST(ScrollPass, LogsTheSignedAmountAndTheDurationToTwoDecimals) {
    // Medium, draws taken in turn: the middle range for the amount (10 + 12 * 0.375 = 14.5 ->
    // 14), a draw below 0.85 turns it down, the middle range for the duration (0.3 + 0.4 *
    // 0.5575 = 0.523), then the rest: the low range, 15 + 15 * 0.5. The scroll itself draws nothing.
    for (bool windows : {true, false}) {
        SCOPED_TRACE(windows ? "Windows" : "whole steps");
        auto scripted =
            std::make_unique<fakes::ScriptedRandom>(std::vector<double>{0.5, 0.375, 0.1, 0.5, 0.5575, 0.1, 0.5});
        fakes::ScriptedRandom* script = scripted.get();
        Rig rig(std::move(scripted), windows);
        rig.engine.scroll_pass();
        // Exactly the seven scripted draws are consumed; the whole-step path adds no draws of its
        // own.
        EXPECT_EQ(script->remaining(), 0u);
        EXPECT_EQ(rig.log.messages(spdlog::level::debug), std::vector<std::string>{"Scroll: -14 units over 0.52s"});
        if (windows) EXPECT_EQ(rig.wheel.total_delta(), -14 * 120);
        else EXPECT_EQ(rig.wheel.total_steps(), -42);
        // 15 + 15 * 0.5 = 22.5, from the last two draws, 0.1 and 0.5.
        EXPECT_DOUBLE_EQ(rig.clock.sleeps().back(), 22.5);
    }
}

}  // namespace
