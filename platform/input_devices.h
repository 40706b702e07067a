#pragma once
// The synthetic input devices the workers drive. Each platform folder implements them; tests use
// recording fakes (tests/fakes).
#include <memory>
#include <string>
#include <variant>

namespace engine {

struct Point {
    int x = 0;
    int y = 0;
    bool operator==(const Point&) const = default;
};

enum class MouseButton { Left, Right };

// Positions are in the primary screen's coordinates: its top-left corner is 0, 0 (a pointer on
// another monitor may read outside the screen).
class PointerDevice {
public:
    virtual ~PointerDevice() = default;
    virtual Point position() = 0;
    // The primary screen's size in physical pixels.
    virtual Point screen_size() = 0;
    // Places the pointer; each fraction is dropped toward zero. A position off the primary screen
    // is reached on another monitor that shows it. Never sends a non-finite value.
    virtual void move_to(double x, double y) = 0;
    // Button down, then button up, at the pointer.
    virtual void click(MouseButton button) = 0;
};

enum class NamedKey { Backspace, Tab, Ctrl, Alt, Command };

// A key to press: a named key or a character (a Unicode code point).
using Key = std::variant<NamedKey, char32_t>;

// The modifier keys found down on the system, either key of a pair counting.
struct HeldModifiers {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool logo = false;  // the Windows logo key, Super on X11, Command on a Mac
    bool operator==(const HeldModifiers&) const = default;
};

class KeyboardDevice {
public:
    virtual ~KeyboardDevice() = default;
    virtual void press(const Key& key) = 0;
    virtual void release(const Key& key) = 0;
    // The modifier keys down on the system now other than those this device holds down itself:
    // the ones the user holds. Called from any thread, inside a key group or outside one.
    virtual HeldModifiers foreign_modifiers() = 0;
    // For the end of the process: puts back at once every key code the device borrowed for a
    // character the key map lacks (a key still down on one goes up first), borrows none from then
    // on, and returns once the system has carried out every key event sent before (a server may
    // drop what a connection sent last when it finds the connection closed). A device with
    // nothing of the kind to do does nothing. Never throws.
    virtual void settle_before_exit() noexcept {}
};

class WheelDevice {
public:
    virtual ~WheelDevice() = default;
    // Whole wheel steps: positive scrolls up, negative down (the way of every system but Windows).
    virtual void scroll_steps(int steps) = 0;
    // One wheel event with a signed delta of any size, 120 being one notch (the Windows way).
    virtual void send_wheel_delta(int delta) = 0;
};

// The real devices of this build's platform (never freed by the program).
std::unique_ptr<PointerDevice> make_pointer_device();
std::unique_ptr<KeyboardDevice> make_keyboard_device();
std::unique_ptr<WheelDevice> make_wheel_device();

}  // namespace engine
