// Synthetic keys on Windows through SendInput, one event per press and per release. Named keys
// go out as virtual keys with their scan codes. A character that the foreground window's
// keyboard layout types without a modifier goes out as its key's virtual-key event; any other
// character (a capital, or one the layout lacks) as a Unicode character event.
#include <windows.h>

#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "platform/input_devices.h"

namespace engine {
namespace {

WORD named_virtual_key(NamedKey key) {
    switch (key) {
        case NamedKey::Backspace: return VK_BACK;
        case NamedKey::Tab: return VK_TAB;
        case NamedKey::Ctrl: return VK_CONTROL;
        case NamedKey::Alt: return VK_MENU;
        case NamedKey::Command: return VK_LWIN;
    }
    return 0;
}

INPUT key_input(WORD virtual_key, WORD scan, DWORD flags) {
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = virtual_key;
    in.ki.wScan = scan;
    in.ki.dwFlags = flags;
    return in;
}

// The layout of the window that receives the keys, not the calling thread's own.
HKL foreground_layout() {
    DWORD thread = 0;
    if (HWND window = GetForegroundWindow()) thread = GetWindowThreadProcessId(window, nullptr);
    return GetKeyboardLayout(thread);
}

// How one character is sent; fixed at its press so its release matches.
struct CharacterKey {
    WORD virtual_key = 0;  // 0: a Unicode character event
    WORD scan = 0;
};

CharacterKey character_key(char32_t ch) {
    if (ch <= 0xFFFF) {
        const HKL layout = foreground_layout();
        const SHORT result = VkKeyScanExW(static_cast<WCHAR>(ch), layout);
        if (result != -1 && HIBYTE(result) == 0) {
            const WORD vk = LOBYTE(result);
            return {vk, static_cast<WORD>(MapVirtualKeyExW(vk, MAPVK_VK_TO_VSC, layout))};
        }
    }
    return {};
}

void send(INPUT* inputs, UINT count) { SendInput(count, inputs, sizeof(INPUT)); }

// The key of a pair that a named modifier goes out as (the left one), or 0 for other keys.
int sided_virtual_key(NamedKey key) {
    switch (key) {
        case NamedKey::Ctrl: return VK_LCONTROL;
        case NamedKey::Alt: return VK_LMENU;
        case NamedKey::Command: return VK_LWIN;
        default: return 0;
    }
}

bool key_down(int virtual_key) { return (GetAsyncKeyState(virtual_key) & 0x8000) != 0; }

class Win32Keyboard final : public KeyboardDevice {
public:
    void press(const Key& key) override { send_key(key, 0); }
    void release(const Key& key) override { send_key(key, KEYEVENTF_KEYUP); }

    // The system's asynchronous key state, less the modifiers this device holds down.
    HeldModifiers foreign_modifiers() override {
        std::lock_guard<std::mutex> hold(lock_);
        auto foreign = [this](int virtual_key) {
            return key_down(virtual_key) && own_modifiers_.count(virtual_key) == 0;
        };
        HeldModifiers found;
        found.shift = foreign(VK_LSHIFT) || foreign(VK_RSHIFT);
        found.ctrl = foreign(VK_LCONTROL) || foreign(VK_RCONTROL);
        found.alt = foreign(VK_LMENU) || foreign(VK_RMENU);
        found.logo = foreign(VK_LWIN) || foreign(VK_RWIN);
        return found;
    }

private:
    void send_key(const Key& key, DWORD up) {
        if (const auto* named = std::get_if<NamedKey>(&key)) {
            const WORD vk = named_virtual_key(*named);
            DWORD flags = up;
            if (vk == VK_LWIN) flags |= KEYEVENTF_EXTENDEDKEY;
            INPUT in = key_input(vk, static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC)), flags);
            // Counted as the device's own from before its press until after its release.
            const int sided = sided_virtual_key(*named);
            if (sided != 0 && up == 0) {
                std::lock_guard<std::mutex> hold(lock_);
                own_modifiers_.insert(sided);
            }
            send(&in, 1);
            if (sided != 0 && up != 0) {
                std::lock_guard<std::mutex> hold(lock_);
                own_modifiers_.erase(sided);
            }
            return;
        }
        const char32_t ch = std::get<char32_t>(key);
        CharacterKey how;
        {
            std::lock_guard<std::mutex> hold(lock_);
            if (up == 0) {
                how = character_key(ch);
                pressed_[ch] = how;
            } else if (auto it = pressed_.find(ch); it != pressed_.end()) {
                how = it->second;
                pressed_.erase(it);
            } else {
                how = character_key(ch);
            }
        }
        if (how.virtual_key != 0) {
            INPUT in = key_input(how.virtual_key, how.scan, up);
            send(&in, 1);
        } else if (ch <= 0xFFFF) {
            INPUT in = key_input(0, static_cast<WORD>(ch), KEYEVENTF_UNICODE | up);
            send(&in, 1);
        } else {
            // Beyond the basic plane the character is its two UTF-16 halves.
            const char32_t v = ch - 0x10000;
            INPUT in[2] = {key_input(0, static_cast<WORD>(0xD800 + (v >> 10)), KEYEVENTF_UNICODE | up),
                           key_input(0, static_cast<WORD>(0xDC00 + (v & 0x3FF)), KEYEVENTF_UNICODE | up)};
            send(in, 2);
        }
    }

    std::mutex lock_;
    std::map<char32_t, CharacterKey> pressed_;
    std::set<int> own_modifiers_;  // the left keys of the modifiers this device holds down
};

}  // namespace

std::unique_ptr<KeyboardDevice> make_keyboard_device() { return std::make_unique<Win32Keyboard>(); }

}  // namespace engine
