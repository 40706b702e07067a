// A day of work: the five real worker threads, every activity on at High, over 24 hours of
// virtual time on fake devices. Nothing may stop (no thread blocked for good, no worker ending
// with an error), no key group may fall inside another, no thread may sleep while it holds keys
// down except the application chord's short wait with only its modifier down, and every device
// stays within the screen's bounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/automation_engine.h"
#include "engine/key_group.h"
#include "fakes/fake_random.h"
#include "fakes/lockstep_clock.h"
#include "fakes/log_capture.h"

namespace {

using namespace std::chrono_literals;

constexpr double DAY = 24 * 3600.0;
constexpr int WIDTH = 1920, HEIGHT = 1080;

// What went wrong, from any thread; the first few are kept for the report.
class Faults {
public:
    void add(const std::string& what) {
        std::lock_guard<std::mutex> hold(mutex_);
        if (++count_ <= 20) first_.push_back(what);
    }
    std::size_t count() const {
        std::lock_guard<std::mutex> hold(mutex_);
        return count_;
    }
    std::string report() const {
        std::lock_guard<std::mutex> hold(mutex_);
        std::string out;
        for (const auto& f : first_) out += f + "\n";
        return out;
    }

private:
    mutable std::mutex mutex_;
    std::size_t count_ = 0;
    std::vector<std::string> first_;
};

// A pointer that counts instead of recording (a day holds millions of steps) and checks every
// position it is sent.
class DayPointer : public engine::PointerDevice {
public:
    explicit DayPointer(Faults& faults) : faults_(faults) {}
    engine::Point position() override {
        std::lock_guard<std::mutex> hold(mutex_);
        return position_;
    }
    engine::Point screen_size() override { return {WIDTH, HEIGHT}; }
    void move_to(double x, double y) override {
        if (!std::isfinite(x) || !std::isfinite(y) || x < -WIDTH || x > 2 * WIDTH || y < -HEIGHT || y > 2 * HEIGHT)
            faults_.add("pointer sent to " + std::to_string(x) + "," + std::to_string(y));
        std::lock_guard<std::mutex> hold(mutex_);
        position_ = {static_cast<int>(std::clamp(x, 0.0, WIDTH - 1.0)), static_cast<int>(std::clamp(y, 0.0, HEIGHT - 1.0))};
        ++moves;
    }
    void click(engine::MouseButton) override { ++clicks; }

    std::atomic<long long> moves{0}, clicks{0};

private:
    Faults& faults_;
    std::mutex mutex_;
    engine::Point position_{WIDTH / 2, HEIGHT / 2};
};

// A keyboard that knows which keys each thread holds down: a press while another thread holds a
// key is a group inside another's.
class GroupCheckingKeyboard : public engine::KeyboardDevice {
public:
    explicit GroupCheckingKeyboard(Faults& faults) : faults_(faults) {}

    void press(const engine::Key& key) override {
        std::lock_guard<std::mutex> hold(mutex_);
        const auto self = std::this_thread::get_id();
        for (const auto& [thread, keys] : down_) {
            if (thread != self && !keys.empty()) faults_.add("a key pressed inside another thread's key group");
        }
        auto& mine = down_[self];
        if (mine.empty()) ++groups;
        mine.push_back(key);
        ++presses;
    }
    void release(const engine::Key& key) override {
        std::lock_guard<std::mutex> hold(mutex_);
        auto& mine = down_[std::this_thread::get_id()];
        const auto it = std::find(mine.begin(), mine.end(), key);
        if (it == mine.end()) {
            faults_.add("a key released that this thread did not hold");
            return;
        }
        mine.erase(it);
    }
    // The keys the calling thread holds down.
    std::vector<engine::Key> held() {
        std::lock_guard<std::mutex> hold(mutex_);
        return down_[std::this_thread::get_id()];
    }
    bool any_held() {
        std::lock_guard<std::mutex> hold(mutex_);
        return std::any_of(down_.begin(), down_.end(), [](const auto& entry) { return !entry.second.empty(); });
    }

    std::atomic<long long> presses{0}, groups{0};

private:
    Faults& faults_;
    std::mutex mutex_;
    std::map<std::thread::id, std::vector<engine::Key>> down_;
};

class CountingWheel : public engine::WheelDevice {
public:
    void scroll_steps(int steps) override {
        ++events;
        total_steps += steps;
    }
    void send_wheel_delta(int) override { ++events; }
    std::atomic<long long> events{0}, total_steps{0};
};

// Lists two windows on every other call and nothing in between (so both the switch and the
// Alt+Tab chord run); every fifth switch fails.
class AlternatingSwitcher : public AppSwitcher {
public:
    std::vector<std::string> get_recent_apps(int) override {
        if (++lists_ % 2 == 0) return {};
        return {"Editor", "Browser"};
    }
    bool switch_to_app(const std::string&) override {
        ++switches;
        return switches % 5 != 0;
    }
    engine::NamedKey get_modifier_key() override { return engine::NamedKey::Alt; }

    std::atomic<long long> switches{0};

private:
    std::atomic<long long> lists_{0};
};

TEST(EngineDay, FiveWorkersAtHighForADayOfVirtualTime) {
    Faults faults;
    AutomationState state;
    fakes::LockstepClock clock(5);
    fakes::SeededRandom rng(2024);
    DayPointer pointer(faults);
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
