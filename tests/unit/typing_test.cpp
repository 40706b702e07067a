// The typing worker on a virtual clock: what the keys type, the timing between them, the pauses
// by level, and how a stop, a switch-off or a wall-clock jump ends a session.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "workers_rig.h"

namespace {

using workers_test::Rig;
using workers_test::seeded;
using engine::NamedKey;

const std::string ALPHABET = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

struct Tap {
    bool backspace = false;
    char ch = 0;
    double t = 0;
};

struct Session {
    double duration = 0;  // as the start line gives it
    int wpm = 0;
    int counted = -1;  // as the end line gives it
    double start = 0;  // steady time when the session began
    std::vector<fakes::KeyEvent> events;
    std::vector<double> sleeps;
    double interval() const { return 60.0 / (5.0 * wpm); }
};

// Reads the start and end lines of one session from the captured log.
void parse_lines(const std::vector<std::string>& lines, Session& s) {
    static const std::regex start(R"(^Starting typing session: (\d+\.\d)s, (\d+) WPM$)");
    static const std::regex end(R"(^Typing session ended: (\d+) characters typed$)");
    std::smatch m;
    for (const auto& line : lines) {
        if (std::regex_match(line, m, start)) {
            s.duration = std::stod(m[1]);
            s.wpm = std::stoi(m[2]);
        } else if (std::regex_match(line, m, end)) {
            s.counted = std::stoi(m[1]);
        }
    }
}

Session run_session(Rig& rig) {
    rig.keys.clear();
    rig.clock.clear_sleeps();
    rig.log.clear();
    Session s;
    s.start = rig.clock.steady_now();
    rig.engine.typing_session();
    s.events = rig.keys.events();
    s.sleeps = rig.clock.sleeps();
    parse_lines(rig.lines(), s);
    return s;
}

// The events as taps: each a press directly followed by the release of the same key.
std::vector<Tap> taps_of(const Session& s) {
    std::vector<Tap> taps;
    EXPECT_EQ(s.events.size() % 2, 0u);
    for (std::size_t i = 0; i + 1 < s.events.size(); i += 2) {
        const auto& down = s.events[i];
        const auto& up = s.events[i + 1];
        EXPECT_TRUE(down.down && !up.down && down.key == up.key) << "event " << i << " is not a tap";
        Tap tap;
        tap.t = down.t;
        if (workers_test::is_named(down.key, NamedKey::Backspace)) {
            tap.backspace = true;
        } else {
            const auto* c = std::get_if<char32_t>(&down.key);
            EXPECT_TRUE(c != nullptr && *c < 128 && ALPHABET.find(static_cast<char>(*c)) != std::string::npos)
                << "a key outside the alphabet and Backspace";
            if (c != nullptr) tap.ch = static_cast<char>(*c);
        }
        taps.push_back(tap);
    }
    return taps;
}

// The text the taps leave, each Backspace erasing the character before it.
std::string replay(const std::vector<Tap>& taps) {
    std::string text;
    for (const auto& tap : taps) {
        if (tap.backspace) {
            if (!text.empty()) text.pop_back();
        } else {
            text += tap.ch;
        }
    }
    return text;
}

bool within(double value, double low, double high) { return value >= low - 1e-9 && value <= high + 1e-9; }

bool is_whole(double value) { return std::fabs(value - std::round(value)) < 1e-12; }

// Sessions at one level until at least min_chars characters were typed.
std::vector<Session> sessions_at(int level, int min_chars, std::uint64_t seed) {
    Rig rig(seeded(seed));
    rig.state.enable_keyboard_activity = true;
    rig.state.keyboard_intensity = level;
    std::vector<Session> out;
    int chars = 0;
    while (chars < min_chars) {
        out.push_back(run_session(rig));
        chars += out.back().counted;
    }
    return out;
}

TEST(TypingSession, TypesOnlyTheAlphabetWithTyposErasedAndCountsWhatWasMeant) {
    int typos = 0, counted = 0;
    std::set<char> seen;
    for (int level : {0, 1, 2}) {
        SCOPED_TRACE("level " + std::to_string(level));
        for (const Session& s : sessions_at(level, 20000, 100 + level)) {
            ASSERT_GT(s.wpm, 0) << "no start line";
            const std::vector<Tap> taps = taps_of(s);
            ASSERT_FALSE(taps.empty());
            EXPECT_FALSE(taps.front().backspace) << "a session never begins with Backspace";
            EXPECT_FALSE(taps.back().backspace) << "a character always follows a Backspace";
            for (std::size_t i = 1; i < taps.size(); ++i) {
                EXPECT_FALSE(taps[i].backspace && taps[i - 1].backspace) << "two Backspaces in a row";
                if (taps[i].backspace) ++typos;
                else seen.insert(taps[i].ch);
            }
            seen.insert(taps.front().ch);
            EXPECT_EQ(static_cast<int>(replay(taps).size()), s.counted)
                << "the end line counts the characters the text keeps";
            counted += s.counted;
        }
    }
    const double rate = static_cast<double>(typos) / counted;
    EXPECT_NEAR(rate, 0.03, 0.005) << typos << " typos in " << counted << " characters";
    EXPECT_EQ(seen.size(), ALPHABET.size()) << "every letter and digit turns up";
}

TEST(TypingSession, GapsFollowTheSpeedOfTheSessionAndItEndsOnTime) {
    for (int level : {0, 1, 2}) {
        SCOPED_TRACE("level " + std::to_string(level));
        for (const Session& s : sessions_at(level, 3000, 200 + level)) {
            const std::vector<Tap> taps = taps_of(s);
            const double interval = s.interval();
            double last_burst_start = taps.front().t;
            for (std::size_t i = 0; i + 1 < taps.size(); ++i) {
                const double gap = taps[i + 1].t - taps[i].t;
                if (taps[i].backspace) {
                    EXPECT_TRUE(within(gap, 0.2 * interval, 0.4 * interval)) << "after Backspace: " << gap;
                } else if (taps[i + 1].backspace) {
                    EXPECT_TRUE(within(gap, 0.3 * interval, 0.6 * interval)) << "after a typo: " << gap;
                } else if (within(gap, 0.8 * interval, 1.2 * interval)) {
                    // the next character of the burst
                } else {
                    EXPECT_TRUE(within(gap, 0.8 * interval + 1, 1.2 * interval + 20)) << "neither gap nor pause: " << gap;
                    last_burst_start = taps[i + 1].t;
                }
            }
            const double planned_end = s.start + s.duration;
            EXPECT_LT(last_burst_start, planned_end + 0.05) << "a burst began after the planned end";
            const double rest = s.sleeps.back();
            EXPECT_TRUE(is_whole(rest) && within(rest, 10, 20)) << "rest " << rest;
            double typing_time = 0;
            for (std::size_t i = 0; i + 1 < s.sleeps.size(); ++i) typing_time += s.sleeps[i];
            EXPECT_GE(typing_time, s.duration - 0.05) << "the session ended before its planned length";
        }
    }
}

TEST(TypingSession, PausesAfterBurstsAreShorterTheHigherTheLevel) {
    struct Case {
        int level;
        double mean_pause;
    };
    // High intensity draws the pause with the Low weights and Low with the High weights; a level
    // outside 0..2 takes the High weights, as Low does.
    for (const Case c : {Case{0, 12.275}, Case{1, 9.1}, Case{2, 6.1}, Case{5, 12.275}, Case{INT_MIN, 12.275}}) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        Rig rig(seeded(300 + c.level));
        rig.state.enable_keyboard_activity = true;
        rig.state.keyboard_intensity = c.level;
        double total = 0;
        int pauses = 0;
        while (pauses < 4000) {
            const Session s = run_session(rig);
            // Character gaps stay below 1 s, pauses begin at 1 s, the last sleep is the rest.
            for (std::size_t i = 0; i + 1 < s.sleeps.size(); ++i) {
                if (s.sleeps[i] >= 1.0) {
                    EXPECT_LE(s.sleeps[i], 20.0);
                    total += s.sleeps[i];
                    ++pauses;
                }
            }
        }
        EXPECT_NEAR(total / pauses, c.mean_pause, c.mean_pause * 0.05);
    }
}

// Runs one session and calls act during the n-th gap after a character typed as meant (not a
// wrong one or a Backspace). Returns the key events and sleeps counted up to that moment.
struct Interrupted {
    Session session;
    std::size_t events_before = 0;
    std::size_t sleeps_before = 0;
};

Interrupted interrupt_session(Rig& rig, int nth_gap, const std::function<void(Rig&)>& act) {
    Interrupted out;
    int gaps = 0;
    bool done = false;
    rig.clock.on_sleep([&](double seconds) {
        if (done) return;
        Session so_far;
        parse_lines(rig.lines(), so_far);
        const auto events = rig.keys.events();
        const bool after_char = !events.empty() && std::holds_alternative<char32_t>(events.back().key);
        if (after_char && seconds >= 0.8 * so_far.interval() - 1e-9 && seconds < 1.0 && ++gaps == nth_gap) {
            done = true;
            out.events_before = events.size();
            out.sleeps_before = rig.clock.sleeps().size() + 1;  // this sleep included
            act(rig);
        }
    });
    out.session = run_session(rig);
    rig.clock.on_sleep(nullptr);
    EXPECT_TRUE(done) << "the session never reached the moment";
    return out;
}

TEST(TypingSession, StopOrSwitchOffMidBurstEndsTypingButThePauseEndLineAndRestFollow) {
    struct Case {
        const char* name;
        std::function<void(Rig&)> act;
    };
    const std::vector<Case> cases{
        {"stop", [](Rig& r) { r.state.stop(); }},
        {"keyboard switched off", [](Rig& r) { r.state.enable_keyboard_activity = false; }},
        {"shutdown", [](Rig& r) { r.state.shutdown(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (std::uint64_t seed : {1, 2, 3, 4, 5}) {
            Rig rig(seeded(seed));
            rig.state.enable_keyboard_activity = true;
            rig.state.keyboard_intensity = INTENSITY_HIGH;  // bursts of 15 characters or more
            const Interrupted run = interrupt_session(rig, 2, c.act);
            const Session& s = run.session;
            EXPECT_EQ(s.events.size(), run.events_before) << "a key after the stop";
            ASSERT_EQ(s.sleeps.size(), run.sleeps_before + 2) << "the pause and the rest follow, nothing else";
            const double pause = s.sleeps[run.sleeps_before];
            const double rest = s.sleeps[run.sleeps_before + 1];
            EXPECT_TRUE(within(pause, 1, 20)) << pause;
            EXPECT_TRUE(is_whole(rest) && within(rest, 10, 20)) << rest;
            EXPECT_EQ(s.counted, static_cast<int>(replay(taps_of(s)).size()));
            EXPECT_EQ(rig.lines().back(), "Typing session ended: " + std::to_string(s.counted) + " characters typed");
        }
    }
}

TEST(TypingSession, WallClockSetForwardEndsTheSessionAfterTheCurrentBurst) {
    for (std::uint64_t seed : {11, 12, 13}) {
        Rig rig(seeded(seed));
        rig.state.enable_keyboard_activity = true;
        rig.state.keyboard_intensity = INTENSITY_HIGH;  // sessions of 3 minutes or more
        const Interrupted run = interrupt_session(rig, 2, [](Rig& r) { r.clock.jump_wall(3600); });
        const Session& s = run.session;
        int long_sleeps = 0;
        for (std::size_t i = run.sleeps_before; i < s.sleeps.size(); ++i) long_sleeps += s.sleeps[i] >= 1.0;
        EXPECT_EQ(long_sleeps, 2) << "one pause after the burst, then the rest";
        EXPECT_GE(s.counted, 2);
    }
}

TEST(TypingSession, WallClockSetBackLengthensTheSession) {
    Rig rig(seeded(21));
    rig.state.enable_keyboard_activity = true;
    rig.state.keyboard_intensity = INTENSITY_LOW;
    const Interrupted run = interrupt_session(rig, 1, [](Rig& r) { r.clock.jump_wall(-120); });
    const Session& s = run.session;
    double typing_time = 0;
    for (std::size_t i = 0; i + 1 < s.sleeps.size(); ++i) typing_time += s.sleeps[i];
    EXPECT_GE(typing_time, s.duration + 120 - 0.05);
}

// One session on scripted draws, each taken in turn: the session's length and speed, then per
// burst its length, per character the character, the typo draw (a typo: the wrong character and
// the two hesitations), the gap; after each burst the pause; at the end the rest. The level is
// read at each use: raised during the first pause, it shapes the second burst and its pause.
TEST(TypingSession, ScriptedDrawsAreTakenInTheirOrder) {
    auto at = [](char c) { return (static_cast<double>(ALPHABET.find(c)) + 0.5) / ALPHABET.size(); };
    const std::vector<double> draws{
        0.1, 0.0,             // Medium: the low range of session lengths, its lower end: 0.5 min
        0.9, 0.51,            // the high range of speeds: 45 + 30 * 0.51 = 60.3 -> 60 WPM, 0.2 s a character
        0.1, 0.1,             // burst: low range, 3 + 7 * 0.1 = 3.7 -> 3 characters
        at('a'), 0.5, 0.5,    // 'a', no typo, gap 0.2 * 1.0
        at('Z'), 0.01, at('Z'), 0.0, 0.0, 0.5,  // 'Z' with a typo that draws 'Z' itself
        at('9'), 0.02, at('q'), 0.5, 0.5, 0.0,  // '9' with the typo 'q'
        0.9, 0.99,            // pause at 2 - 1: the high range, 8 + 12 * 0.99
        0.1, 0.0,             // level now High: the middle range of bursts, 5 characters
        at('b'), 0.5, 0.5, at('c'), 0.5, 0.5, at('d'), 0.5, 0.5, at('e'), 0.5, 0.5, at('f'), 0.5, 0.5,
        0.9, 0.99,            // pause at 2 - 2, the Low weights: the middle range, 3 + 12 * 0.99
        0.5,                  // rest: 10 + 5 whole seconds
    };
    auto scripted = std::make_unique<fakes::ScriptedRandom>(draws);
    fakes::ScriptedRandom* script = scripted.get();
    Rig rig(std::move(scripted));
    rig.state.enable_keyboard_activity = true;
    rig.clock.on_sleep([&](double seconds) {
        if (seconds > 1) rig.state.keyboard_intensity = INTENSITY_HIGH;
    });
    const Session s = run_session(rig);
    rig.clock.on_sleep(nullptr);

    EXPECT_EQ(script->remaining(), 0u) << "fewer draws than scripted";
    EXPECT_EQ(rig.keys.typed(), "aZ\bZq\b9bcdef");
    EXPECT_EQ(replay(taps_of(s)), "aZ9bcdef");
    EXPECT_EQ(rig.lines(), (std::vector<std::string>{"Starting typing session: 30.0s, 60 WPM",
                                                      "Typing session ended: 8 characters typed"}));
    const std::vector<double> expected_sleeps{0.2,   0.06, 0.04, 0.2, 0.09, 0.06, 0.16, 19.88, 0.2,
                                              0.2,   0.2,  0.2,  0.2, 14.88, 15};
    ASSERT_EQ(s.sleeps.size(), expected_sleeps.size());
    for (std::size_t i = 0; i < expected_sleeps.size(); ++i)
        EXPECT_NEAR(s.sleeps[i], expected_sleeps[i], 1e-9) << "sleep " << i;
}

// Session length, speed and burst length take the level as it is: higher levels give longer
// sessions, faster typing and longer bursts; a level outside 0..2 acts as High.
TEST(TypingSession, LengthSpeedAndBurstsFollowTheLevel) {
    struct Case {
        int level;
        double seconds, wpm, burst;  // means (speed and burst with the fraction dropped)
    };
    const std::vector<Case> cases{
        {0, 105, 27.625, 8.55}, {1, 165, 38.5, 13.8}, {2, 251.25, 52.0, 22.2}, {5, 251.25, 52.0, 22.2}};
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        // Length and speed: sessions that end at once with keyboard activity off.
        {
            Rig rig(seeded(500 + c.level));
            rig.state.keyboard_intensity = c.level;
            const int sessions = 4000;
            double seconds = 0, wpm = 0;
            for (int i = 0; i < sessions; ++i) {
                const Session s = run_session(rig);
                ASSERT_TRUE(within(s.duration, 30, 420)) << s.duration;
                ASSERT_TRUE(within(s.wpm, 15, 74)) << s.wpm;
                seconds += s.duration;
                wpm += s.wpm;
            }
            EXPECT_NEAR(seconds / sessions, c.seconds, c.seconds * 0.05);
            EXPECT_NEAR(wpm / sessions, c.wpm, c.wpm * 0.05);
        }
        // Bursts: the character gaps between two pauses.
        Rig rig(seeded(600 + c.level));
        rig.state.enable_keyboard_activity = true;
        rig.state.keyboard_intensity = c.level;
        long long characters = 0, bursts = 0;
        while (bursts < 3000) {
            const Session s = run_session(rig);
            const double interval = s.interval();
            int in_burst = 0;
            for (std::size_t i = 0; i + 1 < s.sleeps.size(); ++i) {
                if (s.sleeps[i] >= 1.0) {
                    ASSERT_TRUE(within(in_burst, 3, 39)) << in_burst;
                    characters += in_burst;
                    ++bursts;
                    in_burst = 0;
                } else if (within(s.sleeps[i], 0.8 * interval, 1.2 * interval)) {
                    ++in_burst;
                }
            }
        }
        EXPECT_NEAR(static_cast<double>(characters) / bursts, c.burst, c.burst * 0.05);
    }
}

}  // namespace
