// The typing, tab and application workers never send a key while the user holds Ctrl, Alt or the
// logo key (the key would become a shortcut of the user's): each key group waits on the virtual
// clock until those keys are up, a stop during the wait ends it without a key, and the wait
// draws nothing at random.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/key_group.h"
#include "workers_rig.h"

namespace {

using engine::HeldModifiers;
using engine::NamedKey;
using workers_test::describe;
using workers_test::Rig;
using workers_test::seeded;

constexpr double HOLD = 2.0;  // how long the user holds the keys, in seconds

struct Worker {
    const char* name;
    std::function<void(Rig&)> switch_on;
    std::function<void(Rig&)> key_group;  // one pass that sends one key group
    std::vector<std::string> keys;        // what that group sends
};

const std::vector<Worker>& workers() {
    static const std::vector<Worker> list{
        {"typing", [](Rig& r) { r.state.enable_keyboard_activity = true; },
         [](Rig& r) { r.engine.type_key(U'k'); }, {"down k", "up k"}},
        {"tab", [](Rig& r) { r.state.switch_tabs = true; }, [](Rig& r) { r.engine.tab_switch_pass(); },
         {"down Ctrl", "down Tab", "up Tab", "up Ctrl"}},
        {"application shortcut", [](Rig& r) { r.state.switch_apps = true; },
         [](Rig& r) { r.engine.app_switch_pass(NamedKey::Alt); }, {"down Alt", "down Tab", "up Tab", "up Alt"}},
    };
    return list;
}

// A wait that a fault turns endless ends the test instead of hanging it.
void limit_the_wait(Rig& rig) {
    rig.clock.after(3600, [] { throw std::runtime_error("still waiting for the modifier keys after an hour"); });
}

// The sleeps other than the waiting looks (the worker's own rests), for comparing draws.
std::vector<double> rests(const std::vector<double>& sleeps) {
    std::vector<double> out;
    for (double s : sleeps) {
        if (s != engine::KeyGroup::MODIFIER_POLL) out.push_back(s);
    }
    return out;
}

TEST(HeldModifiers, AKeyGroupWaitsWhileTheUserHoldsCtrlAltOrLogoAndGoesOnOnceTheyAreUp) {
    struct Case {
        const char* name;
        HeldModifiers held;
        bool waits;
    };
    const std::vector<Case> cases{
        {"Ctrl", {.ctrl = true}, true},
        {"Alt", {.alt = true}, true},
        {"logo", {.logo = true}, true},
        {"Ctrl and Shift", {.shift = true, .ctrl = true}, true},
        {"Shift only", {.shift = true}, false},
        {"none", {}, false},
    };
    for (const Worker& worker : workers()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(worker.name) + ", the user holds " + c.name);
            Rig rig(seeded(5));
            Rig untouched(seeded(5));
            for (Rig* r : {&rig, &untouched}) worker.switch_on(*r);
            limit_the_wait(rig);
            rig.keys.set_user_modifiers(c.held);
            rig.clock.after(HOLD, [&rig] { rig.keys.set_user_modifiers({}); });
            const double t0 = rig.clock.steady_now();
            // Both captures see every line of the engine's logger: one pass at a time.
            rig.log.clear();
            worker.key_group(rig);
            const std::vector<std::string> lines = rig.lines();
            rig.log.clear();
            worker.key_group(untouched);

            const auto events = rig.keys.events();
            ASSERT_EQ(describe(events), worker.keys);
            if (c.waits) {
                EXPECT_GE(events.front().t, t0 + HOLD - 1e-9) << "a key while the user held the modifier";
                EXPECT_LE(events.front().t, t0 + HOLD + engine::KeyGroup::MODIFIER_POLL + 1e-9)
                    << "the keys did not follow soon after the modifier went up";
            } else {
                EXPECT_EQ(events.front().t, t0) << "waited for a key that does not make a shortcut";
                EXPECT_EQ(rig.clock.sleeps(), untouched.clock.sleeps());
            }
            EXPECT_EQ(rests(rig.clock.sleeps()), rests(untouched.clock.sleeps()))
                << "the wait changed what was drawn after it";
            EXPECT_EQ(lines, rig.lines());
        }
    }
}

TEST(HeldModifiers, AStopDuringTheWaitEndsThePassWithoutAKey) {
    struct Stop {
        const char* name;
        std::function<void(Rig&)> act;
    };
    const std::vector<Stop> stops{
        {"simulation stopped", [](Rig& r) { r.state.stop(); }},
        {"application ended", [](Rig& r) { r.state.shutdown(); }},
        {"worker switched off",
         [](Rig& r) {
             r.state.enable_keyboard_activity = false;
             r.state.switch_tabs = false;
             r.state.switch_apps = false;
         }},
    };
    for (const Worker& worker : workers()) {
        for (const Stop& stop : stops) {
            SCOPED_TRACE(std::string(worker.name) + ", " + stop.name);
            Rig rig(seeded(5));
            worker.switch_on(rig);
            limit_the_wait(rig);
            rig.keys.set_user_modifiers({.ctrl = true});  // held for good
            rig.clock.after(1.0, [&] { stop.act(rig); });
            rig.log.clear();
            worker.key_group(rig);
            EXPECT_TRUE(rig.keys.events().empty()) << "a key went out after the stop";
            for (const std::string& line : rig.lines()) {
                EXPECT_EQ(line.find("switch executed"), std::string::npos) << "the pass went on: " << line;
            }
            EXPECT_TRUE(rests(rig.clock.sleeps()).empty()) << "the pass rested after the stop";
        }
    }
}

// Runs a typing session in which the user holds Ctrl from the end of the n-th gap after a
// character typed as meant (not a wrong one) for the given seconds (forever when negative), with
// then() called when that gap begins.
struct HeldSession {
    std::vector<fakes::KeyEvent> events;
    std::string typed;
    std::vector<std::string> lines;
    double hold_start = -1;
};

HeldSession session_with_hold(std::uint64_t seed, int nth_gap, double seconds,
                              const std::function<void(Rig&)>& then = nullptr) {
    Rig rig(seeded(seed));
    rig.state.enable_keyboard_activity = true;
    rig.state.keyboard_intensity = INTENSITY_HIGH;  // bursts of 15 characters or more
    limit_the_wait(rig);
    HeldSession out;
    int gaps = 0;
    rig.clock.on_sleep([&](double s) {
        if (out.hold_start >= 0 || nth_gap < 0 || s >= 1.0) return;
        // A gap after a character as meant lasts 0.8 to 1.2 times the session's interval; a
        // hesitation after a wrong one at most 0.6 times.
        int wpm = 0;
        if (std::sscanf(rig.lines().front().c_str(), "Starting typing session: %*fs, %d WPM", &wpm) != 1) return;
        const auto events = rig.keys.events();
        const bool after_char = !events.empty() && std::holds_alternative<char32_t>(events.back().key);
        if (!after_char || s < 0.8 * 60.0 / (5.0 * wpm) - 1e-9 || ++gaps != nth_gap) return;
        out.hold_start = rig.clock.steady_now() + s;  // from the end of this gap
        rig.clock.at(out.hold_start - 1e-6, [&rig] { rig.keys.set_user_modifiers({.ctrl = true}); });
        if (seconds >= 0) rig.clock.at(out.hold_start + seconds, [&rig] { rig.keys.set_user_modifiers({}); });
        if (then) then(rig);
    });
    rig.log.clear();
    rig.engine.typing_session();
    rig.clock.on_sleep(nullptr);
    out.events = rig.keys.events();
    out.typed = rig.keys.typed();
    out.lines = rig.lines();
    return out;
}

TEST(HeldModifiers, TypingPausesForTheHoldAndTypesTheSameTextAfterIt) {
    for (std::uint64_t seed : {1, 2, 3}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const HeldSession free = session_with_hold(seed, -1, 0);
        const HeldSession held = session_with_hold(seed, 3, 3.0);
        ASSERT_GE(held.hold_start, 0) << "the session never reached the third gap";
        std::size_t after = 0;
        for (const auto& e : held.events) {
            EXPECT_FALSE(e.t >= held.hold_start && e.t < held.hold_start + 3.0)
                << "a key at " << e.t - held.hold_start << " s into the hold";
            after += e.t >= held.hold_start + 3.0;
        }
        EXPECT_GT(after, 0u) << "typing did not go on after the hold";
        // The session ends by the wall clock, which the hold moved on: the text may end sooner.
        EXPECT_EQ(held.typed, free.typed.substr(0, held.typed.size())) << "the hold changed the characters drawn";
        EXPECT_EQ(held.lines.front(), free.lines.front());
    }
}

TEST(HeldModifiers, AStopDuringAHoldEndsTheBurstAndTheEndLineCountsOnlyWhatWasTyped) {
    for (std::uint64_t seed : {1, 2, 3}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        double stop_at = 0;
        const HeldSession held = session_with_hold(seed, 3, -1, [&stop_at](Rig& r) {
            stop_at = r.clock.steady_now() + 2.0;
            r.clock.at(stop_at, [&r] { r.state.stop(); });
        });
        ASSERT_GE(held.hold_start, 0) << "the session never reached the third gap";
        int characters = 0;
        for (const auto& e : held.events) {
            EXPECT_LT(e.t, held.hold_start) << "a key during the hold or after the stop";
            if (e.down && std::holds_alternative<char32_t>(e.key)) ++characters;
            if (e.down && workers_test::is_named(e.key, NamedKey::Backspace)) --characters;  // and its typo
        }
        EXPECT_EQ(held.lines.back(), "Typing session ended: " + std::to_string(characters) + " characters typed");
    }
}

}  // namespace
