// Synthetic keys on Windows through SendInput, one event per press and per release. Named keys
// go out as virtual keys with their scan codes. A character that the foreground window's
// keyboard layout types without a modifier goes out as its key's virtual-key event; any other
// character (a capital, or one the layout lacks) as a Unicode character event.
#include <windows.h>

#include <map>
#include <memory>
#include <mutex>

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

class Win32Keyboard final : public KeyboardDevice {
public:
    void press(const Key& key) override { send_key(key, 0); }
    void release(const Key& key) override { send_key(key, KEYEVENTF_KEYUP); }

private:
    void send_key(const Key& key, DWORD up) {
        if (const auto* named = std::get_if<NamedKey>(&key)) {
            const WORD vk = named_virtual_key(*named);
            DWORD flags = up;
            if (vk == VK_LWIN) flags |= KEYEVENTF_EXTENDEDKEY;
            INPUT in = key_input(vk, static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC)), flags);
            send(&in, 1);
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
};

}  // namespace

std::unique_ptr<KeyboardDevice> make_keyboard_device() { return std::make_unique<Win32Keyboard>(); }

}  // namespace engine
