// The five workers start in the order pointer, typing, tab, application, scroll; and no worker
// sleeps while it holds the shared keyboard lock (other workers would wait all that time), except
// for the short wait inside the application chord, which keeps the modifier down after Tab.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine_rig.h"
#include "fakes/kept.h"
#include "fakes/log_capture.h"
#include "workers_rig.h"

namespace {

using namespace std::chrono_literals;
using engine::NamedKey;
using workers_test::describe;
using workers_test::Rig;
using workers_test::seeded;

TEST(WorkerStart, FiveWorkersStartInTheirOrder) {
    auto& parts = fakes::kept<ThreadedRig>(5);
    fakes::LogCapture log("automation_engine");
    parts.engine.start_all();
    const std::vector<std::string> start_lines = {
        "Mouse automation thread started (screen: 1920x1080)", "Keyboard typing thread started",
        "Tab switching thread started", "App switching thread started (platform: Linux)",
        "Scroll automation thread started"};
    auto started = [&] {
        std::size_t n = 0;
        for (const auto& line : start_lines) n += log.count(line);
        return n;
    };
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (started() < start_lines.size() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(2ms);
    ASSERT_EQ(started(), start_lines.size());

    // The i-th thread started is the one that logged the i-th worker's start line.
    ASSERT_EQ(parts.engine.threads.size(), start_lines.size());
    const auto lines = log.lines();
    for (std::size_t i = 0; i < start_lines.size(); ++i) {
        SCOPED_TRACE(start_lines[i]);
        std::thread::id logged_by{};
        for (const auto& line : lines)
            if (line.message == start_lines[i]) logged_by = line.thread;
        EXPECT_EQ(logged_by, parts.engine.threads[i]);
    }
    parts.state.shutdown();
    const auto end = std::chrono::steady_clock::now() + 60s;
    while (parts.engine.running_workers() > 0 && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(2ms);
    EXPECT_EQ(parts.engine.running_workers(), 0);
}

// Asks, from a thread of its own, whether the keyboard lock can be taken. While the asking thread
// sleeps, nobody else uses the keyboard: a free lock is taken at once, and a lock the sleeper
// itself holds stays held for the whole try. The answer does not depend on how soon the probe's
// thread gets to run, only the wait for it has a bound, one only a hang reaches.
class LockProbe {
public:
    // The controller's lock is reached through the lock object its group() hands out.
    explicit LockProbe(engine::KeyboardController& keyboard)
        : lock_(*keyboard.group().mutex()), thread_([this] { run(); }) {}
    ~LockProbe() {
        {
            std::lock_guard<std::mutex> hold(mutex_);
            quit_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

    // Whether the lock is held by someone (the caller, in these tests).
    bool held() {
        std::unique_lock<std::mutex> hold(mutex_);
        const long long ticket = ++asked_;
        changed_.notify_all();
        if (!changed_.wait_for(hold, 60s, [&] { return answered_ >= ticket; })) {
            ADD_FAILURE() << "the probe's thread did not answer";
            return false;
        }
        return held_;
    }

private:
    void run() {
        std::unique_lock<std::mutex> hold(mutex_);
        for (;;) {
            changed_.wait(hold, [&] { return quit_ || answered_ < asked_; });
            if (quit_) return;
            const long long ticket = asked_;
            hold.unlock();
            // A short wait rather than try_lock(), which may fail even on a free lock.
            const bool taken = lock_.try_lock_for(100ms);
            if (taken) lock_.unlock();
            hold.lock();
            held_ = !taken;
            answered_ = ticket;
            changed_.notify_all();
        }
    }

    std::timed_mutex& lock_;
    std::mutex mutex_;
    std::condition_variable changed_;
    long long asked_ = 0, answered_ = 0;
    bool held_ = false;
    bool quit_ = false;
    std::thread thread_;
};

struct HeldSleep {
    double seconds;
    std::vector<std::string> keys_before;  // every key event sent before the sleep
};

// One pass of every worker (typing with typos, Ctrl+Tab, the application chord, a listed
// application, a scroll, a glide): the only sleep under the keyboard lock is the application
// chord's own short wait, with the modifier down and Tab already up.
TEST(KeyboardLockSleeps, OnlyTheApplicationChordWaitsWhileHoldingTheKeyboard) {
    Rig rig(seeded(31));
    rig.state.enable_keyboard_activity = true;
    rig.state.keyboard_intensity = INTENSITY_HIGH;
    rig.state.enable_mouse_movement = true;
    rig.state.enable_scrolling = true;
    LockProbe probe(rig.controller);
    std::vector<HeldSleep> held;
    std::size_t sleeps = 0;
    rig.clock.on_sleep([&](double seconds) {
        ++sleeps;
        if (probe.held()) held.push_back({seconds, describe(rig.keys.events())});
    });

    rig.engine.typing_session();
    rig.engine.tab_switch_pass();
    rig.switcher.script_lists({{}, {"Editor"}});
    rig.engine.app_switch_pass(NamedKey::Alt);
    rig.engine.app_switch_pass(NamedKey::Alt);
    rig.engine.scroll_pass();
    rig.engine.mouse_pass(1920, 1080);
    rig.clock.on_sleep(nullptr);

    const std::string typed = rig.keys.typed();
    ASSERT_NE(typed.find('\b'), std::string::npos) << "the session made no typo to erase";
    EXPECT_GT(sleeps, 100u);
    ASSERT_EQ(held.size(), 1u);
    EXPECT_DOUBLE_EQ(held[0].seconds, 0.05);
    const auto& before = held[0].keys_before;
    ASSERT_GE(before.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(before.end() - 3, before.end()),
              (std::vector<std::string>{"down Alt", "down Tab", "up Tab"}));
}

}  // namespace
