// The tab and application workers on a virtual clock: the chords, the rests by level, and the
// application worker's answers to what the switcher lists and does.
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "workers_rig.h"

namespace {

using engine::NamedKey;
using workers_test::describe;
using workers_test::Rig;
using workers_test::seeded;

// Inclusive range check with a 1e-9 slack, so rests drawn at exactly 15 or 150 pass.
bool within(double value, double low, double high) { return value >= low - 1e-9 && value <= high + 1e-9; }

TEST(TabSwitching, OneCtrlTabChordWithoutWaitsThenTheRest) {
    Rig rig;
    // Taken before the pass, so equal timestamps prove that no virtual time passed between the
    // four key events.
    const double t0 = rig.clock.steady_now();
    rig.engine.tab_switch_pass();
    const auto events = rig.keys.events();
    EXPECT_EQ(describe(events), (std::vector<std::string>{"down Ctrl", "down Tab", "up Tab", "up Ctrl"}));
    for (const auto& e : events) EXPECT_EQ(e.t, t0) << "no wait inside the chord";
    EXPECT_EQ(rig.log.messages(spdlog::level::debug), std::vector<std::string>{"Tab switch executed"});
    ASSERT_EQ(rig.clock.sleeps().size(), 1u);
    // The chord is followed only by the rest; no short waits are recorded.
    EXPECT_TRUE(within(rig.clock.sleeps()[0], 15, 150));
}

// The rest after a tab switch or a successful application switch, by level: the level is taken
// as it is, so High rests longest.
TEST(SwitchRests, MeanRestGrowsWithTheLevel) {
    struct Case {
        int level;
        double mean;
    };
    // Level 5 expects the same mean as level 2, so any level above 2 rests like High.
    const std::vector<Case> cases{{0, 46.0}, {1, 71.5}, {2, 99.625}, {5, 99.625}};
    for (const char* worker : {"tab", "app"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(worker) + " level " + std::to_string(c.level));
            Rig rig(seeded(40 + c.level));
            // The worker not under test is held at Medium, so each case varies only its own level.
            rig.state.tab_intensity = worker == std::string("tab") ? c.level : INTENSITY_MEDIUM;
            rig.state.app_intensity = worker == std::string("app") ? c.level : INTENSITY_MEDIUM;
            // One listed application is enough for app_switch_pass to take the switch path. That
            // path records no fixed sleeps, so each pass adds exactly one sleep, the rest.
            rig.switcher.script_lists({{"Editor"}});
            const int passes = 20000;
            for (int i = 0; i < passes; ++i) {
                if (worker == std::string("tab")) rig.engine.tab_switch_pass();
                else rig.engine.app_switch_pass(NamedKey::Alt);
            }
            const auto sleeps = rig.clock.sleeps();
            ASSERT_EQ(sleeps.size(), static_cast<std::size_t>(passes));
            double total = 0;
            for (double s : sleeps) {
                EXPECT_TRUE(within(s, 15, 150)) << s;
                total += s;
            }
            // The tolerance is an absolute 2.5 s over 20000 rests drawn between 15 and 150 s.
            EXPECT_NEAR(total / passes, c.mean, 2.5);
        }
    }
}

TEST(AppSwitching, AnswersToTheSwitcher) {
    struct Case {
        const char* name;
        std::vector<std::string> list;
        bool result;
        std::vector<std::string> keys;
        // NAME is replaced with the application the switcher actually received, because the pick
        // is random.
        std::vector<std::string> lines;  // with NAME for the chosen application
        std::vector<double> fixed_sleeps;  // the sleeps before the rest
        bool rest;
    };
    const std::vector<Case> cases{
        {"nothing listed: the shortcut",
         {},
         true,
         {"down Alt", "down Tab", "up Tab", "up Alt"},
         {"App switch executed (keyboard shortcut)"},
         {0.05, 0.3},
         true},
        {"listed and switched", {"Only"}, true, {}, {}, {}, true},
        {"listed, switch failed: retry in 5 s",
         {"Mail", "Editor", "Browser"},
         false,
         {},
         {"Smart switch failed for 'NAME', will retry next cycle"},
         {5.0},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.switcher.script_lists({c.list});
        // Every switch in a case gets the same result: true for success, false for failure.
        rig.switcher.script_results({}, c.result);
        rig.engine.app_switch_pass(NamedKey::Alt);

        const auto journal = rig.switcher.journal();
        ASSERT_GE(journal.size(), 1u);
        // The worker asks for the five most recent applications before it decides anything.
        EXPECT_EQ(journal[0], "get_recent_apps(5)");
        const auto switched = rig.switcher.switched();
        if (c.list.empty()) {
            EXPECT_TRUE(switched.empty());
        } else {
            ASSERT_EQ(switched.size(), 1u);
            // The choice must come from the listed names, whichever of them it is.
            EXPECT_NE(std::find(c.list.begin(), c.list.end(), switched[0]), c.list.end());
        }
        EXPECT_EQ(describe(rig.keys.events()), c.keys);
        std::vector<std::string> lines;
        for (std::string line : c.lines) {
            // at(0) throws if nothing was switched, which turns a missing switch into a test error
            // instead of silent text.
            if (auto at = line.find("NAME"); at != std::string::npos) line.replace(at, 4, switched.at(0));
            lines.push_back(line);
        }
        EXPECT_EQ(rig.log.messages(spdlog::level::debug), lines);

        auto sleeps = rig.clock.sleeps();
        // A failed switch records only the 5 s retry wait, with no rest. The shortcut records
        // 0.05, then 0.3, then the rest.
        ASSERT_EQ(sleeps.size(), c.fixed_sleeps.size() + (c.rest ? 1 : 0));
        for (std::size_t i = 0; i < c.fixed_sleeps.size(); ++i) EXPECT_DOUBLE_EQ(sleeps[i], c.fixed_sleeps[i]);
        if (c.rest) {
            EXPECT_TRUE(within(sleeps.back(), 15, 150)) << sleeps.back();
        }
    }
}

TEST(AppSwitching, ShortcutHoldsTheModifierOverTheShortWaitAndLogsAfterTheLongerOne) {
    Rig rig;
    std::vector<std::size_t> lines_at_sleep;
    // Records how many log lines existed as each sleep began. This locates the log line between
    // the 0.05 s wait, the 0.3 s wait and the rest.
    rig.clock.on_sleep([&](double) { lines_at_sleep.push_back(rig.log.messages().size()); });
    const double t0 = rig.clock.steady_now();
    rig.engine.app_switch_pass(NamedKey::Command);
    rig.clock.on_sleep(nullptr);
    const auto events = rig.keys.events();
    ASSERT_EQ(describe(events), (std::vector<std::string>{"down Command", "down Tab", "up Tab", "up Command"}));
    EXPECT_DOUBLE_EQ(events[2].t, t0);
    // Tab is released at t0 and the modifier only after the 0.05 s sleep, so the modifier is held
    // across that wait.
    EXPECT_DOUBLE_EQ(events[3].t, t0 + 0.05) << "the modifier is let go 0.05 s after Tab";
    ASSERT_EQ(lines_at_sleep.size(), 3u);
    EXPECT_EQ(lines_at_sleep[1], lines_at_sleep[0]) << "no line before the 0.3 s wait";
    EXPECT_EQ(lines_at_sleep[2], lines_at_sleep[1] + 1) << "the line comes before the rest";
}

// 20000 passes over five names should give each about 4000 picks, within 0.2 ± 0.02 of the total.
TEST(AppSwitching, EachListedApplicationIsChosenAlike) {
    Rig rig(seeded(77));
    const std::vector<std::string> names{"A", "B", "C", "D", "E"};
    rig.switcher.script_lists({names});
    const int passes = 20000;
    for (int i = 0; i < passes; ++i) rig.engine.app_switch_pass(NamedKey::Alt);
    std::map<std::string, int> chosen;
    for (const auto& name : rig.switcher.switched()) ++chosen[name];
    ASSERT_EQ(chosen.size(), names.size());
    for (const auto& [name, n] : chosen) EXPECT_NEAR(static_cast<double>(n) / passes, 0.2, 0.02) << name;
}

// A failure sleeps 5 s and the next pass asks the switcher again. It therefore switches to "Two",
// not to the "One" it failed on.
TEST(AppSwitching, FailedSwitchesRetryWithAFreshListEachTime) {
    Rig rig;
    rig.switcher.script_lists({{"One"}, {"Two"}});
    rig.switcher.script_results({false, false});
    rig.engine.app_switch_pass(NamedKey::Alt);
    rig.engine.app_switch_pass(NamedKey::Alt);
    EXPECT_EQ(rig.switcher.switched(), (std::vector<std::string>{"One", "Two"}));
    EXPECT_EQ(rig.clock.sleeps(), (std::vector<double>{5.0, 5.0}));
}

// A switcher whose modifier answer changes after the first question.
class TurningSwitcher : public fakes::FakeAppSwitcher {
public:
    // Counts the calls. It answers Alt the first time and Command after that, so a second call
    // would show up as Command chords.
    NamedKey get_modifier_key() override {
        ++asked;
        return asked == 1 ? NamedKey::Alt : NamedKey::Command;
    }
    int asked = 0;
};

TEST(AppSwitching, TakesTheModifierOnceAndNamesThePlatformInItsStartLine) {
    TurningSwitcher switcher;
    // No list is scripted, so every pass falls back to the keyboard shortcut.
    Rig rig(seeded(5), false, &switcher);
    rig.state.switch_apps = true;
    // Two shortcuts, then the end of the application.
    int chords = 0;
    rig.clock.on_sleep([&](double seconds) {
        // The exact 0.3 compare picks out the wait after each shortcut chord. The second one
        // triggers a shutdown, which ends app_switching after two chords.
        if (seconds == 0.3 && ++chords == 2) rig.state.shutdown();
    });
    rig.engine.app_switching();
    rig.clock.on_sleep(nullptr);
    EXPECT_EQ(switcher.asked, 1);
    EXPECT_EQ(describe(rig.keys.events()), (std::vector<std::string>{"down Alt", "down Tab", "up Tab", "up Alt",
                                                                       "down Alt", "down Tab", "up Tab", "up Alt"}));
    const auto info = rig.log.messages(spdlog::level::info);
    ASSERT_GE(info.size(), 2u);
    // With the Alt answer it received, the worker's start line names Linux as the platform.
    EXPECT_NE(std::find(info.begin(), info.end(), "App switching thread started (platform: Linux)"), info.end());
    EXPECT_EQ(info.back(), "App switching thread stopped");
}

TEST(AppSwitching, WithoutASwitcherTheWorkerEndsWithAnError) {
    Rig rig;
    rig.engine.app_switcher = nullptr;
    // The missing switcher throws before any key is pressed.
    EXPECT_THROW(rig.engine.app_switching(), std::runtime_error);
    EXPECT_EQ(rig.keys.event_count(), 0u);
}

// Scripted draws, taken in turn: the application is chosen before its rest is drawn; the rest
// takes the worker's own level, read when it is drawn.
TEST(SwitchDraws, ChoiceFirstThenTheRestOfTheWorkersOwnLevel) {
    struct Case {
        const char* name;
        bool tab;
        std::vector<std::string> list;  // app worker: what the switcher lists
        std::vector<double> draws;
        std::string chosen;
        std::vector<double> sleeps;
    };
    // Drawing 0.69 picks the low range for Low but the high range for High. The high range runs
    // from 80 (draw 0.0) through 115 (draw 0.5) to 150 (draw 1 - 2^-53, the largest double below
    // 1). Choice draws of 0.9 and 0.1 fall in the third and first thirds of a three-name list,
    // giving Browser and Mail.
    const std::vector<Case> cases{
        // tab level Low, app level High: pick 0.69 is the low range for Low, the high one for High
        {"tab", true, {}, {0.69, 0.5}, "", {32.5}},
        {"app, third of three", false, {"Mail", "Editor", "Browser"}, {0.9, 0.69, 0.5}, "Browser", {115}},
        {"app, first of three", false, {"Mail", "Editor", "Browser"}, {0.1, 0.69, 0.0}, "Mail", {80}},
        {"app, shortcut", false, {}, {0.69, 1.0 - 0x1p-53}, "", {0.05, 0.3, 150}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto scripted = std::make_unique<fakes::ScriptedRandom>(c.draws);
        fakes::ScriptedRandom* script = scripted.get();
        Rig rig(std::move(scripted));
        rig.state.tab_intensity = INTENSITY_LOW;
        rig.state.app_intensity = INTENSITY_HIGH;
        rig.switcher.script_lists({c.list});
        if (c.tab) rig.engine.tab_switch_pass();
        else rig.engine.app_switch_pass(NamedKey::Alt);
        // Each case consumes exactly its scripted draws. A shortcut makes no choice draw, and a
        // tab switch draws only its rest.
        EXPECT_EQ(script->remaining(), 0u);
        EXPECT_EQ(rig.switcher.switched(), c.chosen.empty() ? std::vector<std::string>{}
                                                            : std::vector<std::string>{c.chosen});
        const auto sleeps = rig.clock.sleeps();
        ASSERT_EQ(sleeps.size(), c.sleeps.size());
        for (std::size_t i = 0; i < sleeps.size(); ++i) EXPECT_NEAR(sleeps[i], c.sleeps[i], 1e-9) << "sleep " << i;
    }
}

}  // namespace
