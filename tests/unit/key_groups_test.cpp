// The typing, tab and application workers share one keyboard: run on their own threads at once,
// no worker's key ever falls inside another worker's group, so no character is typed while a
// modifier is held.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <set>
#include <thread>
#include <vector>

#include "workers_rig.h"

namespace {

using engine::NamedKey;
using workers_test::describe;
using workers_test::Rig;
using workers_test::seeded;

TEST(KeyGroups, WorkersOnThreadsNeverInterleaveInsideAGroup) {
    Rig rig(seeded(99));
    rig.keys.set_delay(std::chrono::microseconds(30));  // widens every window between two events
    rig.state.enable_keyboard_activity = true;
    rig.state.switch_tabs = true;
    rig.state.switch_apps = true;
    rig.state.keyboard_intensity = INTENSITY_HIGH;
    rig.switcher.script_lists({{}});  // always the modifier+Tab shortcut

    std::vector<std::thread> threads;
    for (auto body : {&AutomationEngine::keyboard_typing, &AutomationEngine::tab_switching,
                      &AutomationEngine::app_switching}) {
        threads.emplace_back([&rig, body] { (rig.engine.*body)(); });
    }
    // The threads take turns at the group lock unevenly, and one may start well after the others:
    // run until each of the three has pressed keys often enough. Only a worker that never gets its
    // turn reaches the bound.
    auto enough = [&] {
        const auto events = rig.keys.events();
        std::map<std::thread::id, std::size_t> presses;
        for (const auto& e : events) presses[e.thread] += e.down;
        return presses.size() == 3 &&
               std::all_of(presses.begin(), presses.end(), [](const auto& p) { return p.second > 300; }) &&
               events.size() >= 6000;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!enough() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    rig.state.shutdown();
    for (auto& t : threads) t.join();

    const auto events = rig.keys.events();
    ASSERT_GE(events.size(), 6000u);
    // Walk the events: while some thread holds keys down, only that thread may send.
    std::map<std::thread::id, std::multiset<engine::Key>> down;
    std::set<std::thread::id> senders;
    std::thread::id holder{};
    bool held = false;
    int chords = 0, characters = 0;
    for (std::size_t i = 0; i < events.size(); ++i) {
        const auto& e = events[i];
        senders.insert(e.thread);
        if (held) {
            ASSERT_EQ(e.thread, holder) << "event " << i << " fell inside another worker's group";
        }
        auto& keys = down[e.thread];
        if (e.down) {
            if (keys.empty()) {
                chords += std::holds_alternative<engine::NamedKey>(e.key) &&
                          !workers_test::is_named(e.key, engine::NamedKey::Backspace);
                characters += std::holds_alternative<char32_t>(e.key);
            }
            keys.insert(e.key);
        } else {
            auto it = keys.find(e.key);
            ASSERT_NE(it, keys.end()) << "release of a key not down, event " << i;
            keys.erase(it);
        }
        held = !keys.empty();
        holder = e.thread;
    }
    EXPECT_EQ(senders.size(), 3u);
    EXPECT_GT(chords, 100);
    EXPECT_GT(characters, 100);
}

// A keyboard whose n-th event (from 1) fails once without reaching the system; every other event
// is recorded.
class StumblingKeyboard : public engine::KeyboardDevice {
public:
    explicit StumblingKeyboard(int fail_at) : fail_at_(fail_at) {}
    void press(const engine::Key& key) override { event(key, true); }
    void release(const engine::Key& key) override { event(key, false); }
    engine::HeldModifiers foreign_modifiers() override { return {}; }  // the user holds none
    std::vector<std::string> events;

private:
    void event(const engine::Key& key, bool down) {
        if (++count_ == fail_at_) throw std::runtime_error("device error");
        events.push_back(describe(fakes::KeyEvent{key, down, {}, 0}));
    }
    int fail_at_;
    int count_ = 0;
};

// A device error inside a group ends the worker's pass with that error, but no key it pressed is
// left down: keys whose release did not go out are released on the way out, the last pressed
// first, and the group lock is free again.
TEST(KeyGroups, ADeviceErrorLeavesNoKeyDown) {
    struct Case {
        const char* name;
        std::function<void(AutomationEngine&)> group;
        int fail_at;
        std::vector<std::string> sent;
    };
    auto tab = [](AutomationEngine& e) { e.tab_switch_pass(); };
    auto shortcut = [](AutomationEngine& e) { e.app_switch_pass(NamedKey::Alt); };
    auto character = [](AutomationEngine& e) { e.type_key(U'x'); };
    const std::vector<Case> cases{
        {"Ctrl press fails", tab, 1, {}},
        {"Tab press fails", tab, 2, {"down Ctrl", "up Ctrl"}},
        {"Tab release fails", tab, 3, {"down Ctrl", "down Tab", "up Tab", "up Ctrl"}},
        {"Ctrl release fails", tab, 4, {"down Ctrl", "down Tab", "up Tab", "up Ctrl"}},
        {"shortcut: Tab release fails", shortcut, 3, {"down Alt", "down Tab", "up Tab", "up Alt"}},
        {"shortcut: Alt release fails", shortcut, 4, {"down Alt", "down Tab", "up Tab", "up Alt"}},
        {"character release fails", character, 2, {"down x", "up x"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        StumblingKeyboard device(c.fail_at);
        engine::KeyboardController controller(device);
        AutomationEngine engine(EngineParts{rig.state, rig.clock, *rig.rng, rig.pointer, controller, rig.wheel,
                                            &rig.switcher, false, "Linux"});
        EXPECT_THROW(c.group(engine), std::runtime_error);
        EXPECT_EQ(device.events, c.sent);
        EXPECT_TRUE(controller.quiesce(std::chrono::milliseconds(0))) << "the group lock is still held";
    }
}

}  // namespace
