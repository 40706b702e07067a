// The hotkey registry and the global key listener on Windows, both built on one low-level
// keyboard hook (WH_KEYBOARD_LL). The hook lives on a thread of its own that runs a message loop;
// its procedure only records each key event, hands it to a dispatch thread and returns through
// CallNextHookEx at once: Windows removes a low-level hook that keeps the system waiting, and
// every keystroke of the session waits on it. Nothing is swallowed, so the keys still reach the
// focused application. Combination matching and callbacks run on the dispatch thread.
#include "platform/key_source.h"
#include "platform/utf8.h"

#include <windows.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace {

std::string system_message(DWORD error) {
    char* text = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
        0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message = length && text ? std::string(text, length) : "";
    if (text) LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' ')) {
        message.pop_back();
    }
    return "error " + std::to_string(error) + (message.empty() ? "" : ": " + message);
}

struct RawKey {
    DWORD vk = 0;
    bool down = false;
    // Whether the system held each modifier down when the hook saw this key (the key's own
    // change is not in that state yet).
    bool ctrl_held = false;
    bool shift_held = false;
    bool alt_held = false;
};

bool system_holds(int vk) { return (GetAsyncKeyState(vk) & 0x8000) != 0; }

// One installed hook, its thread and its dispatch thread. Shared by its owner and the two
// threads; whichever ends last frees it.
class HookChannel {
public:
    using Sink = std::function<void(const RawKey&)>;

    explicit HookChannel(Sink sink) : sink_(std::move(sink)) {}

    // Installs the hook on a new thread and starts the dispatch thread. Throws
    // std::runtime_error with the system's reason when the hook cannot be installed.
    static std::shared_ptr<HookChannel> open(Sink sink) {
        auto channel = std::make_shared<HookChannel>(std::move(sink));
        std::promise<std::string> installed;
        std::future<std::string> result = installed.get_future();
        try {
            std::thread([channel, promise = std::move(installed)]() mutable {
                try {
                    channel->run_hook(promise);
                } catch (...) {
                    // Nothing crosses the thread's entry; an opener still waiting learns of it.
                    try {
                        promise.set_value("the keyboard hook's thread failed");
                    } catch (...) {
                    }
                }
            }).detach();
        } catch (const std::system_error& e) {
            throw std::runtime_error(std::string("cannot start the keyboard hook's thread: ") + e.what());
        }
        const std::string error = result.get();
        if (!error.empty()) throw std::runtime_error("cannot install the low-level keyboard hook (" + error + ")");
        try {
            std::thread([channel] {
                try {
                    channel->run_dispatch();
                } catch (...) {
                    // Nothing crosses the thread's entry; the hook goes with its dispatch.
                    try {
                        channel->close();
                    } catch (...) {
                    }
                }
            }).detach();
        } catch (const std::system_error& e) {
            channel->close();
            throw std::runtime_error(std::string("cannot start the keyboard hook's dispatch thread: ") + e.what());
        }
        return channel;
    }

    // Removes the hook and ends both threads without waiting for either, so it may be called
    // from inside the sink. No event is handed to the sink after it.
    void close() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (closed_) return;
            closed_ = true;
            queue_.clear();
        }
        ready_.notify_all();
        PostThreadMessageW(hook_thread_id_, WM_QUIT, 0, 0);
    }

    bool closed() {
        std::lock_guard<std::mutex> lock(mutex_);
        return closed_;
    }

private:
    static thread_local HookChannel* current_;

    static LRESULT CALLBACK hook_procedure(int code, WPARAM message, LPARAM data) {
        if (code == HC_ACTION && current_) {
            const auto* info = reinterpret_cast<const KBDLLHOOKSTRUCT*>(data);
            const bool down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
            current_->push(RawKey{info->vkCode, down, system_holds(VK_CONTROL), system_holds(VK_SHIFT),
                                  system_holds(VK_MENU)});
        }
        return CallNextHookEx(nullptr, code, message, data);
    }

    void push(const RawKey& key) noexcept {
        try {
            std::lock_guard<std::mutex> lock(mutex_);
            if (closed_) return;
            queue_.push_back(key);
        } catch (...) {
            return;  // out of memory: the event is dropped, the keystroke itself goes on
        }
        ready_.notify_one();
    }

    void run_hook(std::promise<std::string>& installed) {
        MSG message;
        // Creates the thread's message queue, so that close() can post to it from now on.
        PeekMessageW(&message, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
        hook_thread_id_ = GetCurrentThreadId();
        current_ = this;
        HHOOK hook = SetWindowsHookExW(WH_KEYBOARD_LL, hook_procedure, GetModuleHandleW(nullptr), 0);
        if (!hook) {
            const DWORD error = GetLastError();
            {
                std::lock_guard<std::mutex> lock(mutex_);
                closed_ = true;
            }
            installed.set_value(system_message(error));
            return;
        }
        installed.set_value("");
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            DispatchMessageW(&message);
        }
        UnhookWindowsHookEx(hook);
        current_ = nullptr;
    }

    void run_dispatch() {
        for (;;) {
            RawKey key;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                ready_.wait(lock, [this] { return closed_ || !queue_.empty(); });
                if (closed_) return;
                key = queue_.front();
                queue_.pop_front();
            }
            try {
                sink_(key);
            } catch (...) {
                // A callback's error never reaches the dispatch loop; the owner reports its own.
            }
        }
    }

    Sink sink_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<RawKey> queue_;
    bool closed_ = false;
    DWORD hook_thread_id_ = 0;
};

thread_local HookChannel* HookChannel::current_ = nullptr;

bool is_control(DWORD vk) { return vk == VK_CONTROL || vk == VK_LCONTROL || vk == VK_RCONTROL; }
bool is_shift(DWORD vk) { return vk == VK_SHIFT || vk == VK_LSHIFT || vk == VK_RSHIFT; }
bool is_alt(DWORD vk) { return vk == VK_MENU || vk == VK_LMENU || vk == VK_RMENU; }

std::string utf8(char32_t code) {
    std::string out;
    platform::utf8::append(out, code);
    return out;
}

// A key as the listener reports it: letters and digits by their virtual key (the key marked with
// that letter or digit, also where the layout types the digit only with Shift, as AZERTY does),
// other keys by the character the keyboard layout gives them without a modifier, keys without a
// character as named keys.
KeyStroke stroke_for(DWORD vk) {
    if (is_control(vk)) return KeyStroke::control();
    if (is_shift(vk)) return KeyStroke::shift();
    if (vk >= 'A' && vk <= 'Z') return KeyStroke::of_character(std::string(1, static_cast<char>(vk - 'A' + 'a')));
    if (vk >= '0' && vk <= '9') return KeyStroke::of_character(std::string(1, static_cast<char>(vk)));
    const UINT mapped = MapVirtualKeyW(vk, MAPVK_VK_TO_CHAR);
    const auto character = static_cast<wchar_t>(mapped & 0xFFFF);
    if (character >= 0x20 && character != 0x7F) return KeyStroke::of_character(utf8(character));
    return KeyStroke::named();
}

// Which keys are held down, followed from the hook's own events (one dispatch thread only). The
// hook misses a release made while another desktop is in front (an elevation prompt, the lock
// screen): such a key would stay held for good, and a later plain key would complete a
// combination. So a modifier counts as held only while the system holds it too.
struct HeldKeys {
    std::array<bool, 256> down{};

    void note(const RawKey& key) {
        if (key.vk < down.size()) down[key.vk] = key.down;
    }
    // At a key-down: drops the marks of modifiers the system no longer holds (the pressed key's
    // own kind excepted, whose change the system's state does not show yet).
    void drop_stale(const RawKey& key) {
        const struct {
            bool (*kind)(DWORD);
            bool held;
        } modifiers[] = {{is_control, key.ctrl_held}, {is_shift, key.shift_held}, {is_alt, key.alt_held}};
        for (const auto& m : modifiers) {
            if (m.held || m.kind(key.vk)) continue;
            for (DWORD vk = 0; vk < down.size(); ++vk) {
                if (m.kind(vk)) down[vk] = false;
            }
        }
    }
    bool any(bool (*which)(DWORD)) const {
        for (DWORD vk = 0; vk < down.size(); ++vk) {
            if (down[vk] && which(vk)) return true;
        }
        return false;
    }
};

struct Combination {
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
    DWORD vk = 0;
    std::function<void()> callback;
};

// "ctrl+shift+u": modifiers ctrl, shift, alt in any order, then one letter or digit.
Combination parse_combination(const std::string& text) {
    Combination combination;
    std::vector<std::string> parts;
    std::string part;
    for (char c : text) {
        if (c == '+') {
            parts.push_back(part);
            part.clear();
        } else {
            part += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        }
    }
    parts.push_back(part);
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        if (parts[i] == "ctrl" || parts[i] == "control") {
            combination.ctrl = true;
        } else if (parts[i] == "shift") {
            combination.shift = true;
        } else if (parts[i] == "alt") {
            combination.alt = true;
        } else {
            throw std::invalid_argument("unknown modifier '" + parts[i] + "' in hotkey '" + text + "'");
        }
    }
    const std::string& key = parts.back();
    if (key.size() != 1 || !((key[0] >= 'a' && key[0] <= 'z') || (key[0] >= '0' && key[0] <= '9'))) {
        throw std::invalid_argument("unsupported key '" + key + "' in hotkey '" + text + "'");
    }
    combination.vk = static_cast<DWORD>(key[0] >= 'a' ? key[0] - 'a' + 'A' : key[0]);
    return combination;
}

// The combinations of one registry, read on the dispatch thread, changed on the caller's.
struct CombinationTable {
    std::mutex mutex;
    std::vector<Combination> entries;

    // The callbacks of every combination this key-down completes.
    std::vector<std::function<void()>> matches(DWORD vk, const HeldKeys& held) {
        const bool ctrl = held.any(is_control);
        const bool shift = held.any(is_shift);
        const bool alt = held.any(is_alt);
        std::vector<std::function<void()>> found;
        std::lock_guard<std::mutex> lock(mutex);
        for (const auto& entry : entries) {
            if (entry.vk == vk && entry.ctrl == ctrl && entry.shift == shift && entry.alt == alt) {
                found.push_back(entry.callback);
            }
        }
        return found;
    }
};

class Win32HotkeyRegistry final : public HotkeyRegistry {
public:
    Win32HotkeyRegistry() : table_(std::make_shared<CombinationTable>()) { channel_ = open_channel(); }

    ~Win32HotkeyRegistry() override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (channel_) channel_->close();
    }

    void add_hotkey(const std::string& combination, std::function<void()> callback) override {
        Combination entry = parse_combination(combination);
        entry.callback = std::move(callback);
        std::lock_guard<std::mutex> lock(mutex_);
        if (!channel_ || channel_->closed()) channel_ = open_channel();
        std::lock_guard<std::mutex> table_lock(table_->mutex);
        table_->entries.push_back(std::move(entry));
    }

    void unhook_all_hotkeys() override {
        {
            std::lock_guard<std::mutex> table_lock(table_->mutex);
            table_->entries.clear();
        }
        std::lock_guard<std::mutex> lock(mutex_);
        if (channel_) channel_->close();
    }

private:
    std::shared_ptr<HookChannel> open_channel() {
        auto held = std::make_shared<HeldKeys>();
        return HookChannel::open([table = table_, held](const RawKey& key) {
            held->note(key);
            if (!key.down) return;
            held->drop_stale(key);
            for (const auto& callback : table->matches(key.vk, *held)) callback();
        });
    }

    std::shared_ptr<CombinationTable> table_;
    std::mutex mutex_;
    std::shared_ptr<HookChannel> channel_;
};

class Win32KeyListener final : public KeySource {
public:
    ~Win32KeyListener() override {
        if (channel_) channel_->close();
    }

    void start(Callback on_press, Callback on_release) override {
        if (channel_ && !channel_->closed()) throw std::runtime_error("the key listener is already running");
        channel_ = HookChannel::open([on_press = std::move(on_press), on_release = std::move(on_release)](
                                         const RawKey& key) { (key.down ? on_press : on_release)(stroke_for(key.vk)); });
    }

    void stop() override {
        if (channel_) channel_->close();
    }

private:
    std::shared_ptr<HookChannel> channel_;
};

}  // namespace

std::unique_ptr<HotkeyRegistry> load_hotkey_registry() {
    try {
        return std::make_unique<Win32HotkeyRegistry>();
    } catch (const std::runtime_error& e) {
        throw HotkeyRegistryUnavailable(e.what());
    }
}

std::unique_ptr<KeySource> make_global_key_listener() {
    return std::make_unique<Win32KeyListener>();
}
