// Synthetic keys on X11 through XTest. A character is typed on the key that carries it in the
// active keyboard group: at the key's first level as it is, at the second level with Shift held
// around it (a capital is Shift, key down, key up, Shift up, all inside the caller's group). A
// character that no key carries is put on a free key code for the moment of typing and taken
// off again shortly after, or at once when the process ends.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/input_devices.h"
#include "platform/x11/x_connection.h"

namespace engine {
namespace {

KeySym named_keysym(NamedKey key) {
    switch (key) {
        case NamedKey::Backspace: return XK_BackSpace;
        case NamedKey::Tab: return XK_Tab;
        case NamedKey::Ctrl: return XK_Control_L;
        case NamedKey::Alt: return XK_Alt_L;
        case NamedKey::Command: return XK_Super_L;
    }
    return NoSymbol;
}

// Latin-1 characters have their code as key symbol; every other character the Unicode form.
KeySym character_keysym(char32_t ch) {
    if ((ch >= 0x20 && ch <= 0x7e) || (ch >= 0xa0 && ch <= 0xff)) return static_cast<KeySym>(ch);
    return static_cast<KeySym>(0x01000000u | static_cast<unsigned long>(ch));
}

KeySym keysym_of(const Key& key) {
    if (const auto* named = std::get_if<NamedKey>(&key)) return named_keysym(*named);
    return character_keysym(std::get<char32_t>(key));
}

// The server's key map as it is now (it may change under us: layouts, other programs), seen in
// the keyboard group now active, since a key gives the symbols of that group.
class KeyMap {
public:
    explicit KeyMap(Display* display) {
        int max_code = 0;
        XDisplayKeycodes(display, &min_code_, &max_code);
        const int count = max_code - min_code_ + 1;
        KeySym* map = XGetKeyboardMapping(display, static_cast<KeyCode>(min_code_), count, &per_code);
        if (map != nullptr) {
            core_.assign(map, map + static_cast<std::size_t>(count) * per_code);
            XFree(map);
        } else {
            per_code = 0;
        }
        xkb_ = XkbGetMap(display, XkbAllClientInfoMask, XkbUseCoreKbd);
        XkbStateRec state{};
        if (xkb_ != nullptr && XkbGetState(display, XkbUseCoreKbd, &state) == Success) group_ = state.group;
    }
    ~KeyMap() {
        if (xkb_ != nullptr) XkbFreeKeyboard(xkb_, XkbAllComponentsMask, True);
    }
    KeyMap(const KeyMap&) = delete;
    KeyMap& operator=(const KeyMap&) = delete;

    // The first key code that gives the symbol at this level (0 plain, 1 with Shift).
    std::optional<KeyCode> find(KeySym sym, int level) const {
        for (int i = 0; i < codes(); ++i) {
            const auto code = static_cast<KeyCode>(min_code_ + i);
            if (symbol(code, level) == sym) return code;
        }
        return std::nullopt;
    }
    // A key code without any symbol, other than those in use.
    std::optional<KeyCode> spare(const std::vector<KeyCode>& in_use) const {
        for (int i = codes() - 1; i >= 0; --i) {
            const auto code = static_cast<KeyCode>(min_code_ + i);
            bool empty = true;
            for (int column = 0; column < per_code && empty; ++column) empty = core(i, column) == NoSymbol;
            if (empty && std::find(in_use.begin(), in_use.end(), code) == in_use.end()) return code;
        }
        return std::nullopt;
    }

    int per_code = 0;  // symbols per key code in the core map

private:
    int codes() const { return per_code == 0 ? 0 : static_cast<int>(core_.size()) / per_code; }
    KeySym core(int index, int column) const { return core_[static_cast<std::size_t>(index) * per_code + column]; }

    KeySym symbol(KeyCode code, int level) const {
        if (xkb_ == nullptr) return level < per_code ? core(code - min_code_, level) : NoSymbol;  // first group only
        const int groups = XkbKeyNumGroups(xkb_, code);
        if (groups == 0) return NoSymbol;
        int group = group_;
        if (group >= groups) {
            const unsigned char info = XkbKeyGroupInfo(xkb_, code);
            switch (XkbOutOfRangeGroupAction(info)) {
                case XkbClampIntoRange: group = groups - 1; break;
                case XkbRedirectIntoRange:
                    group = XkbOutOfRangeGroupNumber(info);
                    if (group >= groups) group = 0;
                    break;
                default: group %= groups;
            }
        }
        if (level >= XkbKeyGroupWidth(xkb_, code, group)) return NoSymbol;
        return XkbKeySymEntry(xkb_, code, level, group);
    }

    int min_code_ = 0;
    std::vector<KeySym> core_;
    XkbDescPtr xkb_ = nullptr;
    int group_ = 0;
};

// How long a character put on a spare key code stays there after its release. Programs read
// the changed key map only when they come to the notice of the change, which may be after the
// key events were sent; the symbol must still be there when they look.
constexpr auto SPARE_KEY_HOLD = std::chrono::milliseconds(500);

class X11Keyboard final : public KeyboardDevice {
public:
    ~X11Keyboard() override {
        {
            std::lock_guard<std::mutex> hold(lock_);
            stopping_ = true;
        }
        wake_.notify_all();
        if (restorer_.joinable()) restorer_.join();
        std::lock_guard<std::mutex> hold(lock_);
        restore_due(std::chrono::steady_clock::time_point::max());
    }

    void press(const Key& key) override {
        std::lock_guard<std::mutex> hold(lock_);
        Display* display = connection_.display();
        const KeySym sym = keysym_of(key);
        if (sym == NoSymbol || held_.count(key) != 0) return;
        const KeyMap map(display);
        Held held;
        if (auto code = map.find(sym, 0)) {
            held.code = *code;
            // Still on a spare key code from a moment ago: it stays there a while longer.
            if (auto it = restores_.find(held.code); it != restores_.end()) {
                held.temporary = true;
                held.per_code = it->second.per_code;
                restores_.erase(it);
            }
        } else if (auto shifted = map.find(sym, 1); shifted && map.find(XK_Shift_L, 0)) {
            held.code = *shifted;
            held.shift = *map.find(XK_Shift_L, 0);
        } else if (auto spare = borrowing_ended_ ? std::nullopt : map.spare(codes_in_use())) {
            // Both levels carry the symbol, so it types without Shift.
            std::vector<KeySym> syms(static_cast<std::size_t>(map.per_code), NoSymbol);
            syms[0] = sym;
            if (map.per_code > 1) syms[1] = sym;
            XChangeKeyboardMapping(display, *spare, map.per_code, syms.data(), 1);
            held.code = *spare;
            held.temporary = true;
            held.per_code = map.per_code;
        } else {
            return;  // no key can carry it: the key is left out
        }
        if (held.shift) XTestFakeKeyEvent(display, *held.shift, True, CurrentTime);
        XTestFakeKeyEvent(display, held.code, True, CurrentTime);
        XFlush(display);
        held_[key] = held;
    }

    void release(const Key& key) override {
        std::lock_guard<std::mutex> hold(lock_);
        auto it = held_.find(key);
        if (it == held_.end()) return;
        const Held held = it->second;
        held_.erase(it);
        Display* display = connection_.display();
        XTestFakeKeyEvent(display, held.code, False, CurrentTime);
        if (held.shift) XTestFakeKeyEvent(display, *held.shift, False, CurrentTime);
        XFlush(display);
        if (held.temporary) {
            restores_[held.code] = {held.per_code, std::chrono::steady_clock::now() + SPARE_KEY_HOLD};
            if (!restorer_.joinable()) restorer_ = std::thread([this] { restore_loop(); });
            wake_.notify_all();
        }
    }

    // Read on this device's own connection, so every key event it sent before has been carried
    // out; its own keys are left out by their key codes.
    HeldModifiers foreign_modifiers() override {
        std::lock_guard<std::mutex> hold(lock_);
        Display* display = connection_.display();
        char keys[32] = {};
        XQueryKeymap(display, keys);
        if (connection_.current() == nullptr) throw std::runtime_error("the connection to the X server was lost");
        std::vector<KeyCode> own;
        for (const auto& [key, held] : held_) {
            own.push_back(held.code);
            if (held.shift) own.push_back(*held.shift);
        }
        HeldModifiers found;
        for (int code = 8; code < 256; ++code) {
            if ((keys[code / 8] & (1 << (code % 8))) == 0) continue;
            if (std::find(own.begin(), own.end(), static_cast<KeyCode>(code)) != own.end()) continue;
            switch (XkbKeycodeToKeysym(display, static_cast<KeyCode>(code), 0, 0)) {
                case XK_Shift_L:
                case XK_Shift_R: found.shift = true; break;
                case XK_Control_L:
                case XK_Control_R: found.ctrl = true; break;
                case XK_Alt_L:
                case XK_Alt_R:
                case XK_Meta_L:
                case XK_Meta_R:
                case XK_ISO_Level3_Shift:  // the right Alt key of many layouts
                    found.alt = true;
                    break;
                case XK_Super_L:
                case XK_Super_R:
                case XK_Hyper_L:
                case XK_Hyper_R: found.logo = true; break;
                default: break;
            }
        }
        return found;
    }

    void settle_before_exit() noexcept override {
        try {
            std::lock_guard<std::mutex> hold(lock_);
            borrowing_ended_ = true;
            // Never opened, or lost: nothing was sent that could still be put back or carried out.
            Display* display = connection_.current();
            if (display == nullptr) return;
            for (auto it = held_.begin(); it != held_.end();) {
                if (!it->second.temporary) {
                    ++it;
                    continue;
                }
                const Held held = it->second;
                XTestFakeKeyEvent(display, held.code, False, CurrentTime);
                if (held.shift) XTestFakeKeyEvent(display, *held.shift, False, CurrentTime);
                restores_[held.code] = {held.per_code, std::chrono::steady_clock::now()};
                it = held_.erase(it);
            }
            restore_due(std::chrono::steady_clock::time_point::max());
            XSync(display, False);
        } catch (...) {
            // The connection is gone, and with it nothing is left to restore.
        }
    }

private:
    struct Held {
        KeyCode code = 0;
        std::optional<KeyCode> shift;
        bool temporary = false;
        int per_code = 0;
    };
    struct Restore {
        int per_code = 0;
        std::chrono::steady_clock::time_point due;
    };

    std::vector<KeyCode> codes_in_use() const {
        std::vector<KeyCode> codes;
        for (const auto& [key, held] : held_) {
            if (held.temporary) codes.push_back(held.code);
        }
        for (const auto& [code, restore] : restores_) codes.push_back(code);
        return codes;
    }

    // Empties the spare key codes whose time is up. Called with the lock held.
    void restore_due(std::chrono::steady_clock::time_point now) {
        Display* display = nullptr;
        for (auto it = restores_.begin(); it != restores_.end();) {
            if (it->second.due > now) {
                ++it;
                continue;
            }
            try {
                if (display == nullptr) display = connection_.display();
                std::vector<KeySym> empty(static_cast<std::size_t>(it->second.per_code), NoSymbol);
                XChangeKeyboardMapping(display, it->first, it->second.per_code, empty.data(), 1);
            } catch (const std::exception&) {
                // The connection is gone, and with it nothing is left to restore.
            }
            it = restores_.erase(it);
        }
        if (display != nullptr) XFlush(display);
    }

    void restore_loop() {
        std::unique_lock<std::mutex> hold(lock_);
        while (!stopping_) {
            restore_due(std::chrono::steady_clock::now());
            if (restores_.empty()) {
                wake_.wait(hold);
            } else {
                auto next = std::chrono::steady_clock::time_point::max();
                for (const auto& [code, restore] : restores_) next = std::min(next, restore.due);
                wake_.wait_until(hold, next);
            }
        }
    }

    std::mutex lock_;
    std::condition_variable wake_;
    bool stopping_ = false;
    bool borrowing_ended_ = false;
    x11::XConnection connection_;
    std::map<Key, Held> held_;
    std::map<KeyCode, Restore> restores_;
    std::thread restorer_;
};

}  // namespace

std::unique_ptr<KeyboardDevice> make_keyboard_device() { return std::make_unique<X11Keyboard>(); }

}  // namespace engine
