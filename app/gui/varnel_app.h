#pragma once
// The application controller: builds the state and the engine, starts the workers and the global
// hotkeys, loads the preferences, opens the main window and runs the event loop.
#include <QAbstractNativeEventFilter>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "app/hotkey_manager.h"
#include "engine/automation_engine.h"
#include "engine/automation_state.h"
#include "engine/onboarding_provider.h"
#include "platform/program_output.h"
#include "ui/main_screen.h"
#include "ui/main_screen_interface.h"

// The platform's onboarding provider, with the window layer's wizards handed to the platform
// layer before its first use.
OnboardingProvider* production_onboarding_provider();

// The main screen's surroundings in the running program: this system's name, the assets beside
// the program, and the permissions guide that the Guide button (shown on macOS) opens.
ui::ScreenEnv main_screen_env();

// What the controller takes from outside; production() gives the real parts, tests put fakes in.
struct AppDeps {
    // The engine bound to the state.
    std::function<std::unique_ptr<AutomationEngine>(AutomationState&)> make_engine;
    // The key sources and exit function of the hotkey manager.
    std::function<HotkeyManager::Parts()> hotkey_parts;
    // The window's content.
    MainScreenFactory make_main_screen;
    // The system's light or dark setting, asked only while no theme is stored.
    std::function<std::string()> detect_system_theme;
    // How long the emergency stop waits for the window to be closed on the UI thread.
    std::chrono::milliseconds emergency_wait_bound{2000};
    // The platform's onboarding provider, asked only while no completed onboarding is stored.
    std::function<OnboardingProvider*()> onboarding_provider = [] { return production_onboarding_provider(); };
    // How an error that ends the program once the controller is built is shown besides standard
    // error: the platform's way (a message box on Windows, nothing elsewhere). Returns once the
    // user has closed it; the program then ends.
    std::function<void(const std::string& text)> show_fatal_error = platform::show_fatal_error;

    static AppDeps production();
};

class VarnelApp {
public:
    explicit VarnelApp(AppDeps deps = AppDeps::production());
    VarnelApp(const VarnelApp&) = delete;
    VarnelApp& operator=(const VarnelApp&) = delete;

    // The start-up sequence, then the event loop; returns once the main window is gone.
    void run();

    void create_window();
    // Iconifies the window; does nothing while there is none.
    void minimize_window();

    // Preferences into the state, the view and the theme, before any window exists.
    void load_preferences();

    // The global hotkeys' callbacks; they run on the hotkey facility's thread.
    void on_hotkey_start();
    void on_emergency();

    // A request from outside to end the process (a signal, the close of the console the program
    // joined), on a thread of its own: the simulation stops and the hotkeys are released, as in
    // the emergency stop. The caller has quiesced the keyboard first and then ends the process.
    void stop_for_end_request();

    // Read by the hotkey thread, written on the UI thread.
    std::atomic<QWidget*> root{nullptr};
    AutomationState state;
    std::unique_ptr<AutomationEngine> engine;
    std::unique_ptr<HotkeyManager> hotkey_manager;
    std::atomic<IMainScreen*> main_screen{nullptr};
    bool advanced_mode = false;
    std::string current_theme = "dark";

private:
    // Destroys every widget inside the window; the window stays.
    void clear_window();
    // The only way the window's size changes; the user cannot resize it.
    void resize_window(int width, int height);
    // Sizes the window for the view and builds the main screen inside it.
    void show_main_screen();
    // The Start/End button: toggle, minimise, show the status. Never saves.
    void handle_toggle();
    // The main screen's reports of the user's changes: each goes into the state (or the
    // controller's view and theme) and is saved at once. A failed save throws after the change.
    void handle_settings_change(const std::string& key, bool value);
    void handle_intensity_change(const std::string& intensity_key, int value);
    // Saves the view; the screen asks for the new window size right after.
    void handle_advanced_mode_change(bool is_advanced);
    // The theme button has already switched the palette: the window follows, then the save.
    void handle_theme_change(const std::string& theme);
    // The twelve settings in the state's order, the view, the theme and, in the basic view with a
    // screen shown, its activity level; merged into the stored record.
    void save_preferences();
    // First launch: builds the platform's set-up wizard over the main window.
    void show_onboarding();
    // The wizard was completed: it is not offered again.
    void on_onboarding_complete();
    // Global hotkeys.
    void setup_hotkeys();
    void on_hotkey_stop();

    // The window work of a start or stop by hotkey: minimise, then show the status the state has
    // when the queued work runs.
    void queue_hotkey_window_work();

    AppDeps deps_;
    // The hotkey manager once it has started; read by the thread that answers a request to end.
    std::atomic<HotkeyManager*> started_hotkeys_{nullptr};
    // Lets the window manager's close of the main window through while a modal window is open.
    std::unique_ptr<QAbstractNativeEventFilter> close_requests_;
};
