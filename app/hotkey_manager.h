#pragma once
// Manages global keyboard hotkeys for automation control: Ctrl+Shift+U starts the simulation,
// Ctrl+Shift+K stops it, Ctrl+Shift+0 is the emergency stop that ends the whole process.
// On Windows the hotkey registry serves when it can be started; everywhere else, and as the
// fallback, the global key listener does.
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "engine/automation_state.h"
#include "platform/key_source.h"

class HotkeyManager {
public:
    using Callback = std::function<void()>;

    // What the manager takes from the system; production() gives the real ones.
    struct Parts {
        std::function<bool()> is_windows;
        // Throws HotkeyRegistryUnavailable when the registry cannot be had.
        std::function<std::unique_ptr<HotkeyRegistry>()> load_registry;
        std::function<std::unique_ptr<KeySource>()> make_listener;
        // Ends the process with the given status; must not return.
        std::function<void(int)> exit_process;

        static Parts production();
    };

    // The listener back end's name in backend() and in its log lines.
    static constexpr const char* LISTENER_BACKEND = "listener";
    static constexpr const char* KEYBOARD_BACKEND = "keyboard";

    explicit HotkeyManager(AutomationState& state, Callback on_start = {}, Callback on_stop = {},
                           Callback on_emergency = {}, Parts parts = Parts::production());
    ~HotkeyManager();
    HotkeyManager(const HotkeyManager&) = delete;
    HotkeyManager& operator=(const HotkeyManager&) = delete;

    // Starts one back end; an error while creating or starting the listener escapes.
    void start();
    // Removes the registry's combinations and stops the listener, whichever is set; errors are
    // logged. Clears nothing, so it can be repeated, also from inside a source's callback.
    void stop();
    void handle_start();
    void handle_stop();
    void handle_emergency();

    // The listener's press and release callbacks.
    void on_press(const KeyStroke& key);
    void on_release(const KeyStroke& key);

    AutomationState& state;
    Callback on_start;
    Callback on_stop;
    Callback on_emergency;
    struct Modifiers {
        bool ctrl = false;
        bool shift = false;
    } modifiers;
    std::unique_ptr<KeySource> listener;

    // The back end that serves: KEYBOARD_BACKEND (the registry) or LISTENER_BACKEND.
    const std::string& backend() const { return backend_; }
    // The registry while it serves, else null.
    HotkeyRegistry* keyboard() const { return keyboard_.get(); }

private:
    // True when the registry back end now serves.
    bool start_keyboard_backend();
    // Stops all automation and force quits the application.
    [[noreturn]] void emergency_shutdown();
    // Runs fn for a source's thread: an error never reaches the source; it is logged.
    void guarded(const char* what, const std::function<void()>& fn);

    std::unique_ptr<HotkeyRegistry> keyboard_;
    std::string backend_ = LISTENER_BACKEND;
    Parts parts_;
    // Orders start() against a stop() from a source's thread that fires while start() still runs.
    std::mutex backend_mutex_;
};
