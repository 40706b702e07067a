// The engine built the way the program builds it, on the real X server: the real pointer, key and
// wheel devices, the whole-step scroll of every system but Windows, the window-list switcher and
// the platform's name; the application switcher's fallback chord (Alt+Tab, Command+Tab) through
// the real keyboard device; and a typed key waiting for the user's Ctrl to go up.
#include <gtest/gtest.h>  // before Xlib, whose None and Bool macros clash with it

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/automation_engine.h"
#include "engine/platform_adapter.h"
#include "engine/windows_app_switcher.h"
#include "fakes/fake_app_switcher.h"
#include "fakes/fake_clock.h"
#include "fakes/fake_devices.h"
#include "fakes/fake_random.h"
#include "fakes/kept.h"
#include "fakes/log_capture.h"
#include "x11/raw_input.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

using namespace std::chrono_literals;
using engine::NamedKey;

std::size_t count_of(const std::vector<std::string>& seen, const std::string& what) {
    std::size_t n = 0;
    for (const auto& s : seen) n += s == what;
    return n;
}

TEST(X11EngineWiring, TheProgramsEngineDrivesTheRealDevicesWithTheLinuxWays) {
    testx11::RawInput raw;
    ASSERT_TRUE(raw.ready()) << "no X display with XInput 2";
    Display* display = raw.display();

    // Kept for good: the detached workers use them until the process ends.
    auto& state = fakes::kept<AutomationState>();
    fakes::LogCapture log(std::vector<std::string>{"automation_engine", "platform_adapter"});
    auto& engine = fakes::kept<AutomationEngine>(state);

    EXPECT_FALSE(engine.is_windows);
    EXPECT_EQ(engine.platform_name, "Linux");
    ASSERT_NE(engine.app_switcher, nullptr);
    EXPECT_EQ(engine.app_switcher, PlatformAdapter::get_app_switcher());
    EXPECT_NE(dynamic_cast<WindowsAppSwitcher*>(engine.app_switcher), nullptr) << "not the window-list switcher";
    EXPECT_EQ(engine.app_switcher->get_modifier_key(), NamedKey::Alt);

    // The real pointer: the screen's own size, and a move the server reports back.
    const engine::Point screen{DisplayWidth(display, DefaultScreen(display)), DisplayHeight(display, DefaultScreen(display))};
    EXPECT_EQ(engine.mouse.screen_size(), screen);
    engine.mouse.move_to(321, 234);
    // The move travels on the device's own connection: wait until the server has made it.
    auto pointer_at = [display](int want_x, int want_y) {
        const auto until = std::chrono::steady_clock::now() + 30s;
        for (;;) {
            Window root_return, child;
            int x = 0, y = 0, wx = 0, wy = 0;
            unsigned int mask = 0;
            XQueryPointer(display, DefaultRootWindow(display), &root_return, &child, &x, &y, &wx, &wy, &mask);
            if ((x == want_x && y == want_y) || std::chrono::steady_clock::now() > until) return x == want_x && y == want_y;
            std::this_thread::sleep_for(5ms);
        }
    };
    EXPECT_TRUE(pointer_at(321, 234));

    // The real keyboard, one key group.
    engine.type_key(U'q');
    EXPECT_EQ(raw.at_least(2), (std::vector<std::string>{"press q", "release q"}));
    raw.clear();

    // The whole-step scroll: one wheel step per step of the scroll, at least 30 even for one unit
    // (the Windows way would send one notch in small deltas).
    state.automation_running = true;
    engine.smooth_scroll(-1, 0.0);
    state.automation_running = false;
    const auto buttons = raw.at_least(30);
    EXPECT_EQ(count_of(buttons, "button 5"), 30u);
    EXPECT_EQ(count_of(buttons, "button 4"), 0u);

    // The five workers start with the platform's name and the real screen, and end on shutdown.
    engine.start_all();
    const std::vector<std::string> start_lines = {
        "Mouse automation thread started (screen: " + std::to_string(screen.x) + "x" + std::to_string(screen.y) + ")",
        "App switching thread started (platform: Linux)"};
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    auto all_started = [&] { return log.contains(start_lines[0]) && log.contains(start_lines[1]); };
    while (!all_started() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
    EXPECT_TRUE(all_started()) << testing::PrintToString(log.messages());
    state.shutdown();
    while (engine.running_workers() > 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
    EXPECT_EQ(engine.running_workers(), 0);
}

// Without a list of applications the worker sends its modifier and Tab, Tab going up first and
// the modifier a moment later; every key is up afterwards.
TEST(X11FallbackChord, ModifierAndTabReachTheServerThroughTheRealKeyboard) {
    struct Case {
        NamedKey modifier;
        const char* sym;
    };
    for (const Case& c : {Case{NamedKey::Alt, "Alt_L"}, Case{NamedKey::Command, "Super_L"}}) {
        SCOPED_TRACE(c.sym);
        testx11::RawInput raw;
        ASSERT_TRUE(raw.ready()) << "no X display with XInput 2";
        AutomationState state;
        fakes::FakeClock clock;
        fakes::SeededRandom rng(3);
        fakes::RecordingPointer pointer;
        fakes::RecordingWheel wheel;
        fakes::FakeAppSwitcher switcher(c.modifier);
        switcher.script_lists({{}});
        AutomationEngine engine(EngineParts{state, clock, rng, pointer, engine::keyboard_controller(), wheel, &switcher,
                                            false, "Linux"});
        state.automation_running = true;

        engine.app_switch_pass(c.modifier);
        const std::string modifier = c.sym;
        EXPECT_EQ(raw.at_least(4), (std::vector<std::string>{"press " + modifier, "press Tab", "release Tab",
                                                             "release " + modifier}));
        EXPECT_EQ(clock.sleeps().front(), 0.05) << "the modifier is held a moment after Tab";
        EXPECT_TRUE(testx11::keys_down(raw.display()).empty());
    }
}

// The user holds the right Ctrl key: a typed key waits until it is up and never reaches the
// server inside it.
TEST(X11HeldModifiers, ATypedKeyWaitsUntilTheUsersCtrlIsUp) {
    testx11::RawInput raw;
    ASSERT_TRUE(raw.ready()) << "no X display with XInput 2";
    Display* display = raw.display();
    const KeyCode ctrl = XKeysymToKeycode(display, XK_Control_R);
    ASSERT_NE(ctrl, 0);
    AutomationState state;
    fakes::FakeClock clock;
    fakes::SeededRandom rng(3);
    fakes::RecordingPointer pointer;
    fakes::RecordingWheel wheel;
    fakes::FakeAppSwitcher switcher;
    AutomationEngine engine(EngineParts{state, clock, rng, pointer, engine::keyboard_controller(), wheel, &switcher,
                                        false, "Linux"});
    state.automation_running = true;
    state.enable_keyboard_activity = true;

    XTestFakeKeyEvent(display, ctrl, True, CurrentTime);
    XSync(display, False);
    clock.after(1.0, [display, ctrl] {
        XTestFakeKeyEvent(display, ctrl, False, CurrentTime);
        XSync(display, False);
    });
    const bool typed = engine.type_key(U'q');
    // The device's own connection may reach the server after this one: read what arrived before
    // this connection sends anything more.
    const std::vector<std::string> seen = raw.at_least(4);
    XTestFakeKeyEvent(display, ctrl, False, CurrentTime);  // up in any case
    XSync(display, False);
    EXPECT_TRUE(typed);
    EXPECT_EQ(seen, (std::vector<std::string>{"press Control_R", "release Control_R", "press q", "release q"}));
    EXPECT_GE(clock.total_slept(), 1.0) << "the key did not wait for Ctrl";
}

}  // namespace
