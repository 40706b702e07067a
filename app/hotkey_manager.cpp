#include "app/hotkey_manager.h"

#include <cstdlib>
#include <exception>
#include <string>

#include "core/logger.h"
#include "core/process_exit.h"
#include "engine/platform_adapter.h"

namespace {

const std::shared_ptr<spdlog::logger>& logger() {
    static const auto instance = get_logger("hotkey_manager");
    return instance;
}

std::string error_text(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

// Only ASCII letters change: the characters compared are "u", "k" and "0", and the result does
// not depend on the system's Unicode tables.
std::string ascii_lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

}  // namespace

HotkeyManager::Parts HotkeyManager::Parts::production() {
    Parts parts;
    parts.is_windows = [] { return PlatformAdapter::is_windows(); };
    parts.load_registry = [] { return load_hotkey_registry(); };
    parts.make_listener = [] { return make_global_key_listener(); };
    parts.exit_process = [](int code) { terminate_process(code); };
    return parts;
}

HotkeyManager::HotkeyManager(AutomationState& state_, Callback on_start_, Callback on_stop_,
                             Callback on_emergency_, Parts parts)
    : state(state_),
      on_start(std::move(on_start_)),
      on_stop(std::move(on_stop_)),
      on_emergency(std::move(on_emergency_)),
      parts_(std::move(parts)) {
    logger()->info("HotkeyManager initialized");
}

// The manager normally lives as long as the process. Should it go earlier, its sources are
// silenced first so that no callback reaches a manager that is gone.
HotkeyManager::~HotkeyManager() {
    try {
        if (keyboard_) keyboard_->unhook_all_hotkeys();
    } catch (...) {
    }
    try {
        if (listener) listener->stop();
    } catch (...) {
    }
}

void HotkeyManager::guarded(const char* what, const std::function<void()>& fn) {
    try {
        fn();
    } catch (...) {
        logger()->error(std::string("Error in hotkey ") + what + ": " + error_text(std::current_exception()));
    }
}

void HotkeyManager::start() {
    std::lock_guard<std::mutex> lock(backend_mutex_);
    if (parts_.is_windows() && start_keyboard_backend()) return;

    listener = parts_.make_listener();
    listener->start([this](const KeyStroke& key) { guarded("listener callback", [&] { on_press(key); }); },
                    [this](const KeyStroke& key) { guarded("listener callback", [&] { on_release(key); }); });
    backend_ = LISTENER_BACKEND;
    logger()->info(std::string("Hotkey listener started via ") + backend_ + " (Ctrl+Shift+U/K/0)");
}

bool HotkeyManager::start_keyboard_backend() {
    std::unique_ptr<HotkeyRegistry> registry;
    try {
        registry = parts_.load_registry();
    } catch (...) {
        logger()->warn("Keyboard hotkey registry not available (" + error_text(std::current_exception()) +
                       "), falling back to " + LISTENER_BACKEND);
        return false;
    }
    try {
        keyboard_ = std::move(registry);
        keyboard_->add_hotkey("ctrl+shift+u", [this] { guarded("handler", [this] { handle_start(); }); });
        keyboard_->add_hotkey("ctrl+shift+k", [this] { guarded("handler", [this] { handle_stop(); }); });
        keyboard_->add_hotkey("ctrl+shift+0", [this] { guarded("handler", [this] { handle_emergency(); }); });
        backend_ = KEYBOARD_BACKEND;
        logger()->info("Hotkey listener started via keyboard (Ctrl+Shift+U/K/0)");
        return true;
    } catch (...) {
        logger()->warn(std::string("Failed to start keyboard hotkeys on Windows, falling back to ") +
                          LISTENER_BACKEND + ": " + error_text(std::current_exception()));
        // The listener takes over every combination: one registered before the error would
        // otherwise fire its action a second time.
        if (keyboard_) {
            try {
                keyboard_->unhook_all_hotkeys();
            } catch (...) {
            }
        }
        return false;
    }
}

void HotkeyManager::on_press(const KeyStroke& key) {
    if (key.kind == KeyStroke::Kind::Control) {
        modifiers.ctrl = true;
    } else if (key.kind == KeyStroke::Kind::Shift) {
        modifiers.shift = true;
    }
    if (!(modifiers.ctrl && modifiers.shift)) return;
    if (key.kind != KeyStroke::Kind::Character || key.character.empty()) return;

    const std::string character = ascii_lower(key.character);
    if (character == "u") {
        handle_start();
    } else if (character == "k") {
        handle_stop();
    } else if (character == "0") {
        handle_emergency();
    }
}

void HotkeyManager::on_release(const KeyStroke& key) {
    if (key.kind == KeyStroke::Kind::Control) {
        modifiers.ctrl = false;
    } else if (key.kind == KeyStroke::Kind::Shift) {
        modifiers.shift = false;
    }
}

void HotkeyManager::handle_start() {
    logger()->info("Hotkey triggered: Ctrl+Shift+U (Start)");
    state.start();
    if (on_start) on_start();
}

void HotkeyManager::handle_stop() {
    logger()->info("Hotkey triggered: Ctrl+Shift+K (Stop)");
    state.stop();
    if (on_stop) on_stop();
}

void HotkeyManager::handle_emergency() {
    logger()->warn("Hotkey triggered: Ctrl+Shift+0 (Emergency Shutdown)");
    emergency_shutdown();
}

void HotkeyManager::emergency_shutdown() {
    logger()->critical("Emergency shutdown initiated - force quitting application");
    // Each step runs even when one before it fails: the emergency stop always ends the process.
    guarded("shutdown", [this] { state.shutdown(); });
    stop();
    if (on_emergency) guarded("emergency callback", on_emergency);
    // The exit function quiesces the keyboard, flushes the logs and ends the process at once.
    parts_.exit_process(0);
    std::abort();  // an exit function that returns is a programming error
}

void HotkeyManager::stop() {
    // The lock only waits for a start() still running. It is not held while the sources stop: a
    // listener's stop waits for its thread, which may itself be on its way into stop().
    HotkeyRegistry* keyboard = nullptr;
    KeySource* source = nullptr;
    {
        std::lock_guard<std::mutex> lock(backend_mutex_);
        if (backend_ == KEYBOARD_BACKEND) keyboard = keyboard_.get();
        source = listener.get();
    }
    if (keyboard) {
        try {
            keyboard->unhook_all_hotkeys();
            logger()->info("Hotkey listener stopped (keyboard)");
        } catch (...) {
            logger()->error("Error stopping keyboard hotkey listener: " + error_text(std::current_exception()));
        }
    }
    if (source) {
        try {
            source->stop();
            logger()->info(std::string("Hotkey listener stopped (") + LISTENER_BACKEND + ")");
        } catch (...) {
            logger()->error("Error stopping hotkey listener: " + error_text(std::current_exception()));
        }
    }
}
