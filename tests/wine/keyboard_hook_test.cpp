// The Windows hotkeys on the real Windows API (run under wine): the low-level keyboard hook sees
// keys injected with SendInput, the registry fires its combinations and the listener reports
// each key, both feed the hotkey manager's three actions, and the keys still reach the focused
// window.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/hotkey_manager.h"
#include "engine/automation_state.h"
#include "fakes/fake_key_source.h"
#include "fakes/journal.h"
#include "platform/key_source.h"
#include "test_hook.h"
#include "test_window.h"

namespace {

using fakes::describe;
using fakes::Journal;
using wintest::pump_until;

struct ExitRequested {
    int code;
};

std::vector<WPARAM>* window_keys = nullptr;

LRESULT CALLBACK record_keys(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_KEYDOWN && window_keys) {
        window_keys->push_back(w);
        return 0;
    }
    return DefWindowProcW(window, message, w, l);
}

class WineKeyboardHookTest : public wintest::FrontWindowTest {
protected:
    void SetUp() override {
        window_keys = &keys_seen_;
        ASSERT_NO_FATAL_FAILURE(open_front_window(L"NudgewellHotkeyTest", L"hotkeys", record_keys));
        keys_seen_.clear();
    }

    void TearDown() override {
        FrontWindowTest::TearDown();
        window_keys = nullptr;
    }

    static void send_key(WORD vk, bool down) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = vk;
        input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
        input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
        ASSERT_EQ(SendInput(1, &input, sizeof(input)), 1u);
    }

    // Holds the modifiers, taps the key, releases the modifiers in reverse order.
    static void chord(const std::vector<WORD>& modifiers, WORD vk) {
        for (WORD m : modifiers) send_key(m, true);
        send_key(vk, true);
        send_key(vk, false);
        for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) send_key(*it, false);
    }

    std::size_t count_seen(WPARAM vk) const {
        std::size_t n = 0;
        for (WPARAM k : keys_seen_) n += k == vk;
        return n;
    }

    std::vector<WPARAM> keys_seen_;
};

// The hotkey manager on one back end, with an exit that records instead of ending the process.
struct ManagerRun {
    AutomationState state;
    Journal actions;
    std::atomic<int> exits{0};
    std::unique_ptr<HotkeyManager> manager;

    explicit ManagerRun(bool use_registry) {
        HotkeyManager::Parts parts = HotkeyManager::Parts::production();
        parts.is_windows = [use_registry] { return use_registry; };
        parts.exit_process = [this](int code) {
            actions.add("exit " + std::to_string(code));
            ++exits;
            throw ExitRequested{code};
        };
        manager = std::make_unique<HotkeyManager>(
            state, [this] { actions.add("start"); }, [this] { actions.add("stop"); },
            [this] { actions.add("emergency"); }, std::move(parts));
    }
};

TEST_F(WineKeyboardHookTest, BothBackEndsTurnInjectedCombinationsIntoTheThreeActions) {
    struct Case {
        const char* name;
        bool registry;
        const char* backend;
    };
    for (const Case& c : {Case{"registry", true, "keyboard"}, Case{"listener", false, "listener"}}) {
        SCOPED_TRACE(c.name);
        ManagerRun run(c.registry);
        ASSERT_NO_THROW(run.manager->start());
        EXPECT_EQ(run.manager->backend(), c.backend);
        keys_seen_.clear();

        chord({VK_CONTROL, VK_SHIFT}, 'U');
        ASSERT_TRUE(pump_until([&] { return run.actions.entries().size() >= 1; })) << "Ctrl+Shift+U did nothing";
        EXPECT_TRUE(run.state.automation_running.load());
        chord({VK_SHIFT, VK_CONTROL}, 'K');
        ASSERT_TRUE(pump_until([&] { return run.actions.entries().size() >= 2; })) << "Ctrl+Shift+K did nothing";
        EXPECT_FALSE(run.state.automation_running.load());
        chord({VK_CONTROL}, 'U');  // no Shift: nothing
        chord({VK_SHIFT}, '0');    // no Ctrl: nothing
        chord({VK_CONTROL, VK_SHIFT}, '0');
        ASSERT_TRUE(pump_until([&] { return run.exits.load() >= 1; })) << "Ctrl+Shift+0 did nothing";
        // After the emergency stop the source is stopped: a further combination does nothing.
        chord({VK_CONTROL, VK_SHIFT}, 'U');
        pump_until([&] { return count_seen('U') >= 3; });
        Sleep(200);
        EXPECT_EQ(run.actions.entries(), (std::vector<std::string>{"start", "stop", "emergency", "exit 0"}));
        EXPECT_FALSE(run.state.application_active.load());
        // Nothing was swallowed: the window saw every key, hotkeys included.
        EXPECT_EQ(count_seen('U'), 3u);
        EXPECT_EQ(count_seen('K'), 1u);
        EXPECT_EQ(count_seen('0'), 2u);
    }
}

// The test's hooks act on the first two modifier presses only: the Ctrl and the Shift whose
// releases are to go unseen.
std::atomic<int> modifier_presses_taken{0};
std::atomic<int> modifier_presses_seen_before{0};

bool is_modifier(DWORD vk) {
    return vk == VK_CONTROL || vk == VK_LCONTROL || vk == VK_RCONTROL || vk == VK_SHIFT || vk == VK_LSHIFT ||
           vk == VK_RSHIFT;
}
bool is_press(WPARAM message) { return message == WM_KEYDOWN || message == WM_SYSKEYDOWN; }

// A Ctrl and a Shift press the registry's hook saw but whose keys the system no longer holds (their
// releases went by unseen) leave no mark: a plain 0 or u typed later ends or starts nothing, while
// a real combination still works.
TEST_F(WineKeyboardHookTest, RegistryIgnoresModifiersTheSystemNoLongerHolds) {
    // Installed before the registry's hook, so it runs after it: it takes the presses away from
    // the system once the registry has seen them, which is what a release made on another
    // desktop looks like from the inside.
    wintest::TestHook taker([](const KBDLLHOOKSTRUCT& k, WPARAM message) {
        if (!is_press(message) || !is_modifier(k.vkCode) || modifier_presses_taken >= 2) return false;
        ++modifier_presses_taken;
        return true;
    });
    ASSERT_TRUE(taker.ok());
    // Installed after the taker, so it sees a key before the taker does, as the registry will.
    wintest::TestHook witness([](const KBDLLHOOKSTRUCT& k, WPARAM message) {
        if (is_press(message) && is_modifier(k.vkCode) && modifier_presses_seen_before < 2) ++modifier_presses_seen_before;
        return false;
    });
    ASSERT_TRUE(witness.ok());

    Journal fired;
    std::unique_ptr<HotkeyRegistry> registry = load_hotkey_registry();
    for (const char* key : {"0", "u", "k"}) {
        registry->add_hotkey(std::string("ctrl+shift+") + key, [&fired, key] { fired.add(key); });
    }

    send_key(VK_CONTROL, true);
    send_key(VK_SHIFT, true);
    ASSERT_TRUE(pump_until([] { return modifier_presses_taken.load() == 2; }));
    EXPECT_EQ(modifier_presses_seen_before.load(), 2) << "a hook installed later did not see the presses first";
    EXPECT_FALSE(GetAsyncKeyState(VK_CONTROL) & 0x8000);
    EXPECT_FALSE(GetAsyncKeyState(VK_SHIFT) & 0x8000);
    chord({}, '0');
    chord({}, 'U');
    // A real combination afterwards: once it has fired, the plain keys before it were handled.
    chord({VK_CONTROL, VK_SHIFT}, 'K');
    EXPECT_EQ(fired.wait_for(1), std::vector<std::string>{"k"});
    registry->unhook_all_hotkeys();
    ASSERT_TRUE(pump_until([&] { return count_seen('K') >= 1; }));
    EXPECT_EQ(count_seen('0'), 1u);
    EXPECT_EQ(count_seen('U'), 1u);
}

TEST_F(WineKeyboardHookTest, ListenerReportsModifiersAndUnshiftedCharacters) {
    Journal reports;
    auto listener = make_global_key_listener();
    ASSERT_NO_THROW(listener->start([&](const KeyStroke& k) { reports.add("press " + describe(k)); },
                                    [&](const KeyStroke& k) { reports.add("release " + describe(k)); }));
    chord({VK_LCONTROL, VK_RSHIFT}, '0');
    chord({}, VK_F5);
    ASSERT_TRUE(pump_until([&] { return reports.entries().size() >= 8; })) << reports.entries().size() << " reports";
    EXPECT_EQ(reports.entries(),
              (std::vector<std::string>{"press Control", "press Shift", "press '0'", "release '0'", "release Shift",
                                        "release Control", "press Named", "release Named"}));
    listener->stop();
}

TEST_F(WineKeyboardHookTest, ListenerStopsFromInsideItsOwnCallback) {
    Journal reports;
    std::unique_ptr<KeySource> listener = make_global_key_listener();
    std::atomic<bool> stop_returned{false};
    ASSERT_NO_THROW(listener->start(
        [&](const KeyStroke& k) {
            reports.add("press " + describe(k));
            listener->stop();
            stop_returned = true;
        },
        [&](const KeyStroke& k) { reports.add("release " + describe(k)); }));
    chord({}, 'U');
    ASSERT_TRUE(pump_until([&] { return stop_returned.load(); })) << "stop() inside the callback did not return";
    chord({}, 'K');
    pump_until([&] { return count_seen('K') >= 1; });
    Sleep(200);
    EXPECT_EQ(reports.entries(), std::vector<std::string>{"press 'u'"});
}

}  // namespace
