// The typing, tab and application workers share one keyboard: run on their own threads at once,
// no worker's key ever falls inside another worker's group, so no character is typed while a
// modifier is held.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <set>
#include <thread>
#include <vector>

#include "workers_rig.h"

namespace {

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
    for (auto body : {&AutomationEngine::_keyboard_typing, &AutomationEngine::_tab_switching,
                      &AutomationEngine::_app_switching}) {
        threads.emplace_back([&rig, body] { (rig.engine.*body)(); });
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (rig.keys.event_count() < 6000 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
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

}  // namespace
