#pragma once
// Devices for long runs of the real worker threads: they count instead of recording (a long run
// sends millions of events) and check as they go: positions within reach of the screen, no key
// group inside another thread's, no key released that was not held.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/app_switcher.h"
#include "platform/input_devices.h"

namespace soak {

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

// A pointer that counts instead of recording (a long run holds millions of steps) and checks
// every position it is sent.
class CountingPointer : public engine::PointerDevice {
public:
    explicit CountingPointer(Faults& faults) : faults_(faults) {}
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
    engine::HeldModifiers foreign_modifiers() override { return {}; }  // the user holds none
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

}  // namespace soak
