// The X11 key and wheel devices deliver to a real window: characters (a capital by Shift), named
// keys, a chord's modifier state, a character the key map lacks (and the key map put back when
// the process ends through its exit path), and wheel buttons 4 and 5. The key device tells the
// modifier keys others hold from its own.
#include "x11/x_test_support.h"  // first: gtest before Xlib, whose None and Bool macros clash with it

#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/process_exit.h"
#include "engine/automation_engine.h"
#include "engine/keyboard_controller.h"
#include "platform/input_devices.h"

namespace {

using engine::Key;
using engine::NamedKey;

struct KeySeen {
    KeySym sym;
    std::string text;
    unsigned int state;
};

class X11KeysTest : public testx11::DisplayTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(open_display());
        ASSERT_NO_FATAL_FAILURE(map_window(
            100, 100, 300, 200,
            KeyPressMask | KeyReleaseMask | ButtonPressMask | StructureNotifyMask | FocusChangeMask));
        ASSERT_NO_FATAL_FAILURE(focus_window());
        XWarpPointer(display_, None, window_, 0, 0, 0, 0, 150, 100);
        XSync(display_, False);
    }

    // Key presses and wheel buttons, collected while wait_for reads the events.
    void record(XEvent& event) override {
        if (event.type == MappingNotify) XRefreshKeyboardMapping(&event.xmapping);
        if (event.type == KeyPress) {
            char text[16] = {};
            KeySym sym = NoSymbol;
            const int n = XLookupString(&event.xkey, text, sizeof text - 1, &sym, nullptr);
            if (!IsModifierKey(sym)) keys_.push_back({sym, std::string(text, n > 0 ? n : 0), event.xkey.state});
        }
        if (event.type == ButtonPress) buttons_.push_back(event.xbutton.button);
    }

    bool wait_keys(std::size_t count) {
        return keys_.size() >= count || wait_for([&](const XEvent&) { return keys_.size() >= count; });
    }

    static void tap(engine::KeyboardDevice& keys, const Key& key) {
        keys.press(key);
        keys.release(key);
    }

    std::vector<KeySeen> keys_;
    std::vector<unsigned int> buttons_;
};

TEST_F(X11KeysTest, CharactersAndBackspaceArriveAsTyped) {
    auto keys = engine::make_keyboard_device();
    for (char32_t ch : {U'a', U'Z', U'9'}) tap(*keys, ch);
    tap(*keys, NamedKey::Backspace);
    ASSERT_TRUE(wait_keys(4)) << "only " << keys_.size() << " keys arrived";
    ASSERT_EQ(keys_.size(), 4u);
    EXPECT_EQ(keys_[0].text, "a");
    EXPECT_EQ(keys_[0].state & ShiftMask, 0u);
    EXPECT_EQ(keys_[1].text, "Z");
    EXPECT_NE(keys_[1].state & ShiftMask, 0u) << "a capital is typed with Shift";
    EXPECT_EQ(keys_[2].text, "9");
    EXPECT_EQ(keys_[2].state & ShiftMask, 0u) << "Shift was released with the capital";
    EXPECT_EQ(keys_[3].sym, static_cast<KeySym>(XK_BackSpace));
}

TEST_F(X11KeysTest, TabPressedInsideCtrlCarriesTheControlState) {
    auto keys = engine::make_keyboard_device();
    keys->press(NamedKey::Ctrl);
    tap(*keys, NamedKey::Tab);
    keys->release(NamedKey::Ctrl);
    tap(*keys, NamedKey::Tab);
    ASSERT_TRUE(wait_keys(2));
    EXPECT_EQ(keys_[0].sym, static_cast<KeySym>(XK_Tab));
    EXPECT_NE(keys_[0].state & ControlMask, 0u);
    EXPECT_EQ(keys_[1].sym, static_cast<KeySym>(XK_Tab));
    EXPECT_EQ(keys_[1].state & ControlMask, 0u) << "Ctrl was released";
}

// Another client (the user) holds keys down through XTest on the test's own connection; they
// go up again when the object goes.
class HeldByOthers {
public:
    explicit HeldByOthers(Display* display) : display_(display) {}
    ~HeldByOthers() {
        for (KeyCode code : codes_) XTestFakeKeyEvent(display_, code, False, CurrentTime);
        XSync(display_, False);
    }
    HeldByOthers(const HeldByOthers&) = delete;
    HeldByOthers& operator=(const HeldByOthers&) = delete;

    // False when no key carries the symbol.
    bool hold(KeySym sym) {
        const KeyCode code = XKeysymToKeycode(display_, sym);
        if (code == 0) return false;
        XTestFakeKeyEvent(display_, code, True, CurrentTime);
        XSync(display_, False);
        codes_.push_back(code);
        return true;
    }

private:
    Display* display_;
    std::vector<KeyCode> codes_;
};

std::string describe(const engine::HeldModifiers& held) {
    std::string out;
    if (held.shift) out += "Shift ";
    if (held.ctrl) out += "Ctrl ";
    if (held.alt) out += "Alt ";
    if (held.logo) out += "logo ";
    return out.empty() ? "none" : out;
}

// The device reports the modifier keys the server holds down for others, by either key of a
// pair, and leaves out its own: a named modifier it holds, the Shift of a capital it holds.
TEST_F(X11KeysTest, ForeignModifiersAreThoseOthersHoldNotTheDevicesOwn) {
    struct Case {
        const char* name;
        std::vector<KeySym> others;
        std::vector<Key> own;
        engine::HeldModifiers expected;
    };
    const std::vector<Case> cases{
        {"nothing held", {}, {}, {}},
        {"left Ctrl", {XK_Control_L}, {}, {.ctrl = true}},
        {"right Ctrl", {XK_Control_R}, {}, {.ctrl = true}},
        {"left Alt", {XK_Alt_L}, {}, {.alt = true}},
        {"left logo key", {XK_Super_L}, {}, {.logo = true}},
        {"right Shift", {XK_Shift_R}, {}, {.shift = true}},
        {"Ctrl and Shift", {XK_Control_L, XK_Shift_L}, {}, {.shift = true, .ctrl = true}},
        {"the device's own Ctrl, Alt and logo", {}, {NamedKey::Ctrl, NamedKey::Alt, NamedKey::Command}, {}},
        {"the device's own capital", {}, {U'Z'}, {}},
        {"the device's left Ctrl, another's right one", {XK_Control_R}, {NamedKey::Ctrl}, {.ctrl = true}},
        {"the device's Alt, another's Shift", {XK_Shift_R}, {NamedKey::Alt}, {.shift = true}},
    };
    auto keys = engine::make_keyboard_device();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            HeldByOthers others(display_);
            for (KeySym sym : c.others) ASSERT_TRUE(others.hold(sym)) << "no key carries " << XKeysymToString(sym);
            for (const Key& key : c.own) keys->press(key);
            EXPECT_EQ(describe(keys->foreign_modifiers()), describe(c.expected));
            for (auto it = c.own.rbegin(); it != c.own.rend(); ++it) keys->release(*it);
        }
        EXPECT_EQ(describe(keys->foreign_modifiers()), "none") << "after every key went up";
    }
}

bool keymap_has(Display* display, KeySym sym) {
    int min_code = 0, max_code = 0, per_code = 0;
    XDisplayKeycodes(display, &min_code, &max_code);
    KeySym* map = XGetKeyboardMapping(display, static_cast<KeyCode>(min_code), max_code - min_code + 1, &per_code);
    bool found = false;
    for (int i = 0; i < (max_code - min_code + 1) * per_code; ++i) found = found || map[i] == sym;
    XFree(map);
    return found;
}

TEST_F(X11KeysTest, CharacterMissingFromTheKeyMapIsTypedOnASpareKeyThenTheMapIsRestored) {
    ASSERT_FALSE(keymap_has(display_, XK_eacute)) << "the test needs a key map without the character";
    auto keys = engine::make_keyboard_device();
    tap(*keys, U'\u00e9');
    tap(*keys, U'b');
    ASSERT_TRUE(wait_keys(2));
    EXPECT_EQ(keys_[0].sym, static_cast<KeySym>(XK_eacute));
    EXPECT_EQ(keys_[0].text, "\xe9");
    EXPECT_EQ(keys_[1].text, "b");
    // The symbol stays on its spare key a moment, so programs that read the new key map late
    // still see it; then the key is emptied again.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (keymap_has(display_, XK_eacute) && std::chrono::steady_clock::now() < deadline) {
        wait_for([](const XEvent&) { return false; }, 0.05);
    }
    EXPECT_FALSE(keymap_has(display_, XK_eacute)) << "the spare key was not emptied again";
}

// The process ends through its exit path a moment after typing a character the key map lacks,
// before the borrowed key code's time is up, or while a key group that never ends holds the
// character down: the server (held open by this test's own connection) keeps the user's key map
// as it was, and no key stays down.
class X11KeysExitDeathTest : public X11KeysTest {
protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        X11KeysTest::SetUp();
    }

    // Types \u00e9 through the process-wide keyboard, says so on standard error once the character
    // is on a key code, and ends the process the way the program does.
    [[noreturn]] static void type_then_exit(bool group_never_ends) {
        engine::install_exit_quiesce();
        engine::KeyboardController& keyboard = engine::keyboard_controller();
        if (group_never_ends) {
            std::promise<void> down;
            std::thread([&keyboard, &down] {
                auto group = keyboard.group();
                keyboard.press(U'\u00e9');
                down.set_value();
                std::this_thread::sleep_for(std::chrono::hours(1));
            }).detach();
            down.get_future().wait();
        } else {
            auto group = keyboard.group();
            keyboard.tap(U'\u00e9');
        }
        Display* own = XOpenDisplay(nullptr);
        if (own != nullptr && keymap_has(own, XK_eacute)) std::fputs("typed on a borrowed key code\n", stderr);
        if (own != nullptr) XCloseDisplay(own);
        terminate_process(0);
    }

    void empty_keys_with(KeySym sym) {
        int min_code = 0, max_code = 0, per_code = 0;
        XDisplayKeycodes(display_, &min_code, &max_code);
        KeySym* map = XGetKeyboardMapping(display_, static_cast<KeyCode>(min_code), max_code - min_code + 1, &per_code);
        std::vector<KeySym> empty(static_cast<std::size_t>(per_code), NoSymbol);
        for (int code = min_code; code <= max_code; ++code) {
            for (int i = 0; i < per_code; ++i) {
                if (map[(code - min_code) * per_code + i] != sym) continue;
                XChangeKeyboardMapping(display_, code, per_code, empty.data(), 1);
                break;
            }
        }
        XFree(map);
        XSync(display_, False);
    }

    bool any_key_down() {
        char keys[32] = {};
        XQueryKeymap(display_, keys);
        for (char byte : keys) {
            if (byte != 0) return true;
        }
        return false;
    }
};

TEST_F(X11KeysExitDeathTest, TheExitPathPutsBackEveryBorrowedKeyCode) {
    ASSERT_FALSE(keymap_has(display_, XK_eacute)) << "the test needs a key map without the character";
    for (const bool group_never_ends : {false, true}) {
        SCOPED_TRACE(group_never_ends ? "a group that never ends holds the key down" : "typed a moment ago");
        EXPECT_EXIT(type_then_exit(group_never_ends), ::testing::ExitedWithCode(0), "typed on a borrowed key code");
        EXPECT_FALSE(keymap_has(display_, XK_eacute)) << "the borrowed key code still carries the character";
        EXPECT_FALSE(any_key_down()) << "a key was left down";
        empty_keys_with(XK_eacute);  // after a failure, the next case starts as this one did
    }
}

// With a second keyboard group active, the key that gives 'a' in the first group gives another
// letter; the character must still arrive as itself.
TEST_F(X11KeysTest, CharactersArriveAsThemselvesWhenAnotherKeyboardGroupIsActive) {
    const KeyCode code = XKeysymToKeycode(display_, XK_a);
    ASSERT_NE(code, 0);
    int per_code = 0;
    KeySym* old = XGetKeyboardMapping(display_, code, 1, &per_code);
    ASSERT_NE(old, nullptr);
    const std::vector<KeySym> saved(old, old + per_code);
    XFree(old);
    std::vector<KeySym> two_groups{XK_a, XK_A, XK_Cyrillic_ef, XK_Cyrillic_EF};
    XChangeKeyboardMapping(display_, code, static_cast<int>(two_groups.size()), two_groups.data(), 1);
    XkbLockGroup(display_, XkbUseCoreKbd, 1);
    XSync(display_, False);
    struct Restore {
        Display* display;
        KeyCode code;
        std::vector<KeySym> syms;
        ~Restore() {
            XkbLockGroup(display, XkbUseCoreKbd, 0);
            XChangeKeyboardMapping(display, code, static_cast<int>(syms.size()), syms.data(), 1);
            XSync(display, False);
        }
    } restore{display_, code, saved};

    auto keys = engine::make_keyboard_device();
    tap(*keys, U'a');
    tap(*keys, U'b');
    ASSERT_TRUE(wait_keys(2));
    EXPECT_EQ(keys_[0].sym, static_cast<KeySym>(XK_a));
    EXPECT_EQ(keys_[0].text, "a");
    EXPECT_EQ(keys_[1].text, "b");
}

TEST_F(X11KeysTest, WheelStepsAreButtonsFourUpAndFiveDown) {
    auto wheel = engine::make_wheel_device();
    wheel->scroll_steps(2);
    wheel->scroll_steps(-3);
    wheel->send_wheel_delta(-250);  // two whole notches down; the rest of a notch is dropped
    wheel->send_wheel_delta(100);   // less than a notch: nothing
    wheel->scroll_steps(1);
    const std::vector<unsigned int> expected{4, 4, 5, 5, 5, 5, 5, 4};
    ASSERT_TRUE(wait_for([&](const XEvent&) { return buttons_.size() >= expected.size(); }));
    wait_for([](const XEvent&) { return false; }, 0.2);  // nothing more may follow
    EXPECT_EQ(buttons_, expected);
}

// A server of the test's own that it can take away.
TEST(X11KeysLostServer, ALostConnectionFailsLaterUsesAndTheProcessGoesOn) {
    testx11::PrivateServer server;
    ASSERT_TRUE(server.ready()) << "the private X server did not start";
    testx11::DisplayVariable display;
    display.set(server.name());

    auto keys = engine::make_keyboard_device();
    auto wheel = engine::make_wheel_device();
    keys->press(U'a');
    keys->release(U'a');
    wheel->scroll_steps(1);
    server.end();

    // The first use meets the lost connection; every later one fails with an error.
    try {
        keys->press(U'b');
        keys->release(U'b');
    } catch (const std::runtime_error&) {
    }
    try {
        wheel->scroll_steps(-1);
    } catch (const std::runtime_error&) {
    }
    EXPECT_THROW(keys->press(U'c'), std::runtime_error);
    EXPECT_THROW(wheel->scroll_steps(-1), std::runtime_error);
}

TEST(X11KeysWithoutDisplay, UseFailsWithAnErrorInsteadOfEndingTheProcess) {
    testx11::DisplayVariable display;
    display.set(":4999");
    auto keys = engine::make_keyboard_device();
    auto wheel = engine::make_wheel_device();
    EXPECT_THROW(keys->press(U'a'), std::runtime_error);
    EXPECT_THROW(wheel->scroll_steps(1), std::runtime_error);
}

}  // namespace
