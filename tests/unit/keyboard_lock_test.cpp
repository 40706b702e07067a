// The shared keyboard controller: racing workers never break into each other's key groups, and
// the exit path can take the lock with a bound.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "engine/keyboard_controller.h"
#include "fakes/fake_devices.h"

namespace {

using namespace std::chrono_literals;
using engine::Key;
using engine::NamedKey;

TEST(KeyboardLockTest, RacingGroupsNeverInterleave) {
    fakes::RecordingKeyboard keys;
    keys.set_delay(100us);
    engine::KeyboardController controller(keys);
    constexpr int kThreads = 4, kGroups = 40;
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            while (!go) std::this_thread::yield();
            for (int g = 0; g < kGroups; ++g) {
                auto hold = controller.group();
                if (t % 2 == 0) {
                    // A chord: modifier, Tab, Tab up, modifier up.
                    controller.press(NamedKey::Ctrl);
                    controller.tap(NamedKey::Tab);
                    controller.release(NamedKey::Ctrl);
                } else {
                    controller.tap(Key{char32_t(U'a' + t)});
                    controller.tap(NamedKey::Backspace);
                }
            }
        });
    }
    go = true;
    for (auto& th : threads) th.join();

    const auto events = keys.events();
    ASSERT_EQ(events.size(), std::size_t(kThreads * kGroups * 4));
    // Every group is four events from one thread, back to back.
    for (std::size_t i = 0; i < events.size(); i += 4) {
        for (std::size_t j = 1; j < 4; ++j) ASSERT_EQ(events[i + j].thread, events[i].thread) << "event " << i + j;
    }
}

TEST(KeyboardLockTest, QuiesceWaitsItsBoundThenKeepsTheLock) {
    // Never destroyed: the quiesced lock is never released again, and a thread waits on it.
    auto& keys = *new fakes::RecordingKeyboard();
    auto* controller = new engine::KeyboardController(keys);

    std::atomic<bool> holding{false}, release{false};
    std::thread holder([&] {
        auto hold = controller->group();
        holding = true;
        while (!release) std::this_thread::sleep_for(1ms);
    });
    while (!holding) std::this_thread::sleep_for(1ms);
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(controller->quiesce(50ms));
    EXPECT_GE(std::chrono::steady_clock::now() - t0, 45ms);
    release = true;
    holder.join();

    EXPECT_TRUE(controller->quiesce(500ms));
    auto& entered = *new std::atomic<bool>(false);
    std::thread late([controller, &entered] {
        auto hold = controller->group();
        entered = true;
        controller->tap(NamedKey::Tab);
    });
    late.detach();
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(entered);
    EXPECT_EQ(keys.event_count(), 0u);
}

}  // namespace
