// The Windows key and wheel devices deliver to a real window: characters (a capital as a
// Unicode character event), Backspace, Tab inside Ctrl, and wheel events with their deltas; and
// the modifier keys others hold, told from the device's own.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/input_devices.h"
#include "test_window.h"

namespace {

using engine::NamedKey;
using wintest::pump_until;
using namespace std::chrono_literals;

// One recorded message. For key and character messages, value is the wParam (virtual key or UTF-16
// unit) and ctrl_down is Ctrl's state as that message saw it. For the wheel, value is the signed
// delta and ctrl_down is always false.
struct Seen {
    UINT message;
    WPARAM value;
    bool ctrl_down;
};

// Points at the running test's events_ from SetUp to TearDown; record writes through it, so it
// must be set before any message reaches the window.
std::vector<Seen>* seen = nullptr;

LRESULT CALLBACK record(HWND window, UINT message, WPARAM w, LPARAM l) {
    switch (message) {
        case WM_KEYDOWN:
        case WM_CHAR:
            // GetKeyState gives Ctrl's state as of the message being handled, with the high bit
            // meaning down, so a Tab queued while Ctrl was held reports it even if Ctrl is up by
            // the time the queue is pumped.
            seen->push_back({message, w, (GetKeyState(VK_CONTROL) & 0x8000) != 0});
            return 0;
        case WM_MOUSEWHEEL:
            // GET_WHEEL_DELTA_WPARAM yields a signed short; going through LONG_PTR sign-extends
            // it, so -240 is stored as a WPARAM that casts back to -240.
            seen->push_back({message, static_cast<WPARAM>(static_cast<LONG_PTR>(GET_WHEEL_DELTA_WPARAM(w))), false});
            return 0;
        default:
            return DefWindowProcW(window, message, w, l);
    }
}

class WineKeysTest : public wintest::FrontWindowTest {
protected:
    void SetUp() override {
        // Set before the window opens, because open_front_window already pumps messages into
        // record.
        seen = &events_;
        ASSERT_NO_FATAL_FAILURE(open_front_window(L"NudgewellKeysTest", L"keys", record));
        RECT r{};
        GetWindowRect(window_, &r);
        // Centres the cursor on the window. The window is opened at 100,100 and is 400 by 300, so
        // the rectangle is 100..500 by 100..400 and the cursor goes to 300,250. Messages recorded
        // while opening are then dropped.
        SetCursorPos((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        events_.clear();
    }
    void TearDown() override {
        // The base destroys the window first; seen is cleared only afterwards, so messages sent
        // during DestroyWindow still find a vector.
        FrontWindowTest::TearDown();
        seen = nullptr;
    }

    // Keeps the matching events in arrival order.
    std::vector<Seen> of(UINT message) const {
        std::vector<Seen> out;
        for (const auto& e : events_)
            if (e.message == message) out.push_back(e);
        return out;
    }

    static void tap(engine::KeyboardDevice& keys, const engine::Key& key) {
        keys.press(key);
        keys.release(key);
    }

    std::vector<Seen> events_;
};

TEST_F(WineKeysTest, CharactersArriveAndACapitalComesAsAUnicodeEvent) {
    auto keys = engine::make_keyboard_device();
    // Each char32_t becomes an engine::Key, typed as a press and a release.
    for (char32_t ch : {U'a', U'Z', U'9'}) tap(*keys, ch);
    tap(*keys, NamedKey::Backspace);
    ASSERT_TRUE(pump_until([&] { return of(WM_CHAR).size() >= 4; })) << of(WM_CHAR).size() << " characters";
    std::wstring text;
    for (const auto& e : of(WM_CHAR)) text += static_cast<wchar_t>(e.value);
    EXPECT_EQ(text, L"aZ9\b");
    std::vector<WPARAM> downs;
    // The key-down for 'a' carries the virtual key 'A', since virtual keys name keys, not letters.
    for (const auto& e : of(WM_KEYDOWN)) downs.push_back(e.value);
    // Lower case and digits on their own keys, the capital as a character event, Backspace by key.
    EXPECT_EQ(downs, (std::vector<WPARAM>{'A', VK_PACKET, '9', VK_BACK}));
}

TEST_F(WineKeysTest, TabPressedInsideCtrlSeesCtrlDown) {
    auto keys = engine::make_keyboard_device();
    // Ctrl is held across the first Tab only, so the first Tab key-down must see Ctrl and the
    // second must not.
    keys->press(NamedKey::Ctrl);
    tap(*keys, NamedKey::Tab);
    keys->release(NamedKey::Ctrl);
    tap(*keys, NamedKey::Tab);
    auto tabs = [&] {
        std::vector<Seen> out;
        for (const auto& e : of(WM_KEYDOWN))
            if (e.value == VK_TAB) out.push_back(e);
        return out;
    };
    ASSERT_TRUE(pump_until([&] { return tabs().size() >= 2; }));
    EXPECT_TRUE(tabs()[0].ctrl_down);
    EXPECT_FALSE(tabs()[1].ctrl_down) << "Ctrl was released";
    ASSERT_FALSE(of(WM_KEYDOWN).empty());
    // Ctrl's own key-down comes first, before either Tab.
    EXPECT_EQ(of(WM_KEYDOWN)[0].value, static_cast<WPARAM>(VK_CONTROL));
}

std::string describe(const engine::HeldModifiers& held) {
    std::string out;
    if (held.shift) out += "Shift ";
    if (held.ctrl) out += "Ctrl ";
    if (held.alt) out += "Alt ";
    if (held.logo) out += "logo ";
    return out.empty() ? "none" : out;
}

// One key down or up as another sender (the user) puts it into the input stream.
void send_other(WORD virtual_key, bool down) {
    // Right Ctrl, right Alt and both logo keys are marked extended, as these keys are on a
    // keyboard.
    DWORD flags = down ? 0 : KEYEVENTF_KEYUP;
    if (virtual_key == VK_RCONTROL || virtual_key == VK_RMENU || virtual_key == VK_LWIN || virtual_key == VK_RWIN)
        flags |= KEYEVENTF_EXTENDEDKEY;
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = virtual_key;
    // The scan code is derived from the virtual key, so the event looks like one from a keyboard.
    in.ki.wScan = static_cast<WORD>(MapVirtualKeyW(virtual_key, MAPVK_VK_TO_VSC));
    in.ki.dwFlags = flags;
    SendInput(1, &in, sizeof(INPUT));
}

// The device reports the modifier keys others hold down, by either key of a pair, and leaves out
// the named modifiers it holds itself.
TEST_F(WineKeysTest, ForeignModifiersAreThoseOthersHoldNotTheDevicesOwn) {
    struct Case {
        const char* name;
        std::vector<WORD> others;
        std::vector<NamedKey> own;
        engine::HeldModifiers expected;
    };
    const std::vector<Case> cases{
        {"nothing held", {}, {}, {}},
        {"right Ctrl", {VK_RCONTROL}, {}, {.ctrl = true}},
        {"left Alt", {VK_LMENU}, {}, {.alt = true}},
        {"right logo key", {VK_RWIN}, {}, {.logo = true}},
        {"right Shift", {VK_RSHIFT}, {}, {.shift = true}},
        {"the device's own Ctrl, Alt and logo", {}, {NamedKey::Ctrl, NamedKey::Alt, NamedKey::Command}, {}},
        {"the device's left Ctrl, another's right one", {VK_RCONTROL}, {NamedKey::Ctrl}, {.ctrl = true}},
    };
    auto keys = engine::make_keyboard_device();
    // Each case presses its keys, checks, then releases everything, so no key stays down into the
    // next case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (WORD vk : c.others) send_other(vk, true);
        for (NamedKey key : c.own) keys->press(key);
        EXPECT_EQ(describe(keys->foreign_modifiers()), describe(c.expected));
        // The device's keys go up in the reverse order of going down.
        for (auto it = c.own.rbegin(); it != c.own.rend(); ++it) keys->release(*it);
        for (WORD vk : c.others) send_other(vk, false);
        EXPECT_EQ(describe(keys->foreign_modifiers()), "none") << "after every key went up";
    }
}

TEST_F(WineKeysTest, WheelEventsCarryTheirSignedDeltas) {
    auto wheel = engine::make_wheel_device();
    wheel->send_wheel_delta(-8);
    wheel->send_wheel_delta(7);
    wheel->send_wheel_delta(120);
    // -2 notches make one event of -2 × 120 = -240.
    wheel->scroll_steps(-2);  // one event of two notches
    ASSERT_TRUE(pump_until([&] { return of(WM_MOUSEWHEEL).size() >= 4; })) << of(WM_MOUSEWHEEL).size();
    // A predicate that never holds pumps for the full 200 ms, so any extra wheel event would show
    // in the count below.
    pump_until([] { return false; }, 200ms);  // nothing more may follow
    std::vector<long long> deltas;
    for (const auto& e : of(WM_MOUSEWHEEL)) deltas.push_back(static_cast<long long>(static_cast<LONG_PTR>(e.value)));
    EXPECT_EQ(deltas, (std::vector<long long>{-8, 7, 120, -240}));
}

}  // namespace
