#include "app/gui/varnel_app.h"

#include <QApplication>
#include <QByteArray>
#include <QPalette>
#include <QTimer>
#include <QVBoxLayout>

#include <array>
#include <future>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "core/config.h"
#include "core/logger.h"
#include "core/record_form.h"
#include "core/storage_manager.h"
#include "core/stored_values.h"
#include "engine/platform_adapter.h"
#include "onboarding/onboarding.h"
#include "onboarding/onboarding_wizards.h"
#include "platform/window_system.h"
#include "ui/kit/guarded.h"
#include "ui/main_screen.h"
#include "ui/theme.h"
#include "ui/ui_dispatch.h"

namespace {

std::shared_ptr<spdlog::logger> logger() { return get_logger("__main__"); }

// Runs a hotkey callback's body on the facility's thread; nothing it raises reaches the facility.
void on_hotkey_thread(const char* what, const std::function<void()>& body) {
    try {
        body();
    } catch (...) {
        try {
            logger()->error(std::string("Error in hotkey callback ") + what + ": " + current_exception_text());
        } catch (...) {
        }
    }
}

// Which argument of update_settings each switch name sets.
constexpr std::array<std::pair<const char*, std::optional<bool> SettingsUpdate::*>, 6> setting_map{{
    {"enable_clicks", &SettingsUpdate::clicks},
    {"switch_tabs", &SettingsUpdate::tabs},
    {"switch_apps", &SettingsUpdate::apps},
    {"enable_scrolling", &SettingsUpdate::scrolling},
    {"enable_mouse_movement", &SettingsUpdate::movement},
    {"enable_keyboard_activity", &SettingsUpdate::keyboard},
}};

// Which argument of update_intensity each intensity name sets.
constexpr std::array<std::pair<const char*, std::optional<int> IntensityUpdate::*>, 6> intensity_map{{
    {"mouse_intensity", &IntensityUpdate::mouse},
    {"click_intensity", &IntensityUpdate::click},
    {"scroll_intensity", &IntensityUpdate::scroll},
    {"tab_intensity", &IntensityUpdate::tab},
    {"app_intensity", &IntensityUpdate::app},
    {"keyboard_intensity", &IntensityUpdate::keyboard},
}};

// The log names of the levels 0, 1 and 2.
constexpr std::array<const char*, 3> intensity_labels{"Low", "Medium", "High"};

template <class Map>
auto lookup(const Map& map, const std::string& key) {
    for (const auto& [name, member] : map) {
        if (key == name) return member;
    }
    throw std::invalid_argument("unknown setting: " + key);
}

// Sets the window's background to the live palette's bg_primary.
void paint_background(QWidget* window) {
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, ui::color(config::Role::bg_primary));
    window->setPalette(palette);
    window->setAutoFillBackground(true);
}

// The window manager's request to close the main window (its title bar's close button, Alt+F4,
// a pager's close) never reaches the window while a modal window blocks it, such as the
// first-launch Setup Guide: Qt drops it. This filter takes that request and closes the main
// window as at any other time, so the process ends as after any close; the modal window still
// takes every other input.
class MainWindowCloseRequests final : public QAbstractNativeEventFilter {
public:
    explicit MainWindowCloseRequests(const std::atomic<QWidget*>& root) : root_(root) {}

    bool nativeEventFilter(const QByteArray& event_type, void* message, qintptr* result) override {
        QWidget* window = root_.load();
        if (window == nullptr || QApplication::activeModalWidget() == nullptr) return false;
        const std::string_view type(event_type.constData(), static_cast<std::size_t>(event_type.size()));
        const auto id = static_cast<std::uintptr_t>(window->internalWinId());
        if (!platform::is_close_request(type, message, id)) return false;
        // After the native event's own handling, as the window system's close would be.
        QMetaObject::invokeMethod(window, [window] { window->close(); }, Qt::QueuedConnection);
        if (result != nullptr) *result = 0;
        return true;
    }

private:
    const std::atomic<QWidget*>& root_;
};

}  // namespace

OnboardingProvider* production_onboarding_provider() {
    static const bool installed = [] {
        onboarding::install_onboarding_wizards(PlatformAdapter::onboarding_wizards());
        return true;
    }();
    (void)installed;
    return PlatformAdapter::get_onboarding_provider();
}

ui::ScreenEnv main_screen_env() {
    ui::ScreenEnv env = ui::ScreenEnv::production();
    // A new, independent guide at every press; it never touches the stored onboarding flag.
    env.make_permissions_guide = [](QWidget* parent) -> QWidget* {
        return new onboarding::PermissionsGuide(parent, {});
    };
    return env;
}

AppDeps AppDeps::production() {
    AppDeps deps;
    deps.make_engine = [](AutomationState& state) { return std::make_unique<AutomationEngine>(state); };
    deps.hotkey_parts = [] { return HotkeyManager::Parts::production(); };
    deps.make_main_screen = [](QWidget* root, AutomationState& state, const MainScreenCallbacks& callbacks) {
        return new ui::MainScreen(root, state, callbacks, main_screen_env());
    };
    deps.detect_system_theme = [] { return config::detect_system_theme(); };
    return deps;
}

VarnelApp::VarnelApp(AppDeps deps) : deps_(std::move(deps)) {
    engine = deps_.make_engine(state);
    logger()->info("Application initialized");
}

void VarnelApp::run() {
    logger()->info("Starting application");
    engine->start_all();
    setup_hotkeys();
    load_preferences();
    create_window();
    show_main_screen();
    // Qt shows no top-level window by itself; it appears now, at the size of the stored view.
    root.load()->show();
    QApplication::exec();
}

void VarnelApp::create_window() {
    auto* window = new QWidget();
    window->setWindowTitle(QStringLiteral("Nudgewell"));
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    paint_background(window);
    ui::set_window_icon(window, current_theme);

    // Closing the window destroys it, with every window inside it, and ends the event loop even
    // while another window of the program is open.
    window->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(window, &QObject::destroyed, [this, window] {
        QWidget* expected = window;
        if (root.compare_exchange_strong(expected, nullptr)) main_screen.store(nullptr);
        QCoreApplication::quit();
    });
    root.store(window);
    if (!close_requests_) {
        close_requests_ = std::make_unique<MainWindowCloseRequests>(root);
        QCoreApplication::instance()->installNativeEventFilter(close_requests_.get());
    }
    logger()->debug("Main window created");
}

void VarnelApp::clear_window() {
    QWidget* window = root.load();
    if (!window) return;
    main_screen.store(nullptr);
    const QObjectList children = window->children();
    for (QObject* child : children) {
        if (child->isWidgetType()) delete child;
    }
}

void VarnelApp::resize_window(int width, int height) {
    QWidget* window = root.load();
    if (!window) return;
    window->setFixedSize(width, height);
    logger()->debug("Window resized to " + std::to_string(width) + "x" + std::to_string(height));
}

void VarnelApp::minimize_window() {
    QWidget* window = root.load();
    if (!window) return;
    window->showMinimized();
    logger()->debug("Window minimized");
}

void VarnelApp::load_preferences() {
    const nlohmann::ordered_json prefs = storage_manager::load_preferences();
    state.load_settings(prefs);
    advanced_mode = prefs.contains("advanced_mode") && truthy(prefs["advanced_mode"]);
    if (!prefs.contains("theme")) {
        current_theme = deps_.detect_system_theme();
        logger()->info("First launch: Using system theme '" + current_theme + "'");
    } else {
        // A stored theme is taken as stored; a value that is no text at all counts as dark.
        const auto& stored = prefs["theme"];
        current_theme = stored.is_string() ? theme_value(stored) : std::string("dark");
    }
    ui::set_theme(current_theme);
    logger()->debug("Preferences loaded: advanced_mode=" + py_bool(advanced_mode) + ", theme=" + current_theme);
}

void VarnelApp::show_main_screen() {
    clear_window();
    const nlohmann::ordered_json prefs = storage_manager::load_preferences();
    state.load_settings(prefs);
    if (advanced_mode) {
        resize_window(ui::WINDOW_WIDTH_ADVANCED, ui::WINDOW_HEIGHT_ADVANCED);
    } else {
        resize_window(ui::WINDOW_WIDTH_BASIC, ui::WINDOW_HEIGHT_BASIC);
    }

    MainScreenCallbacks callbacks;
    callbacks.on_toggle = [this] { handle_toggle(); };
    callbacks.on_settings_change = [this](const std::string& key, bool value) { handle_settings_change(key, value); };
    callbacks.on_intensity_change = [this](const std::string& key, int value) { handle_intensity_change(key, value); };
    callbacks.on_advanced_mode_change = [this](bool is_advanced) { handle_advanced_mode_change(is_advanced); };
    callbacks.on_resize = [this](int width, int height) { resize_window(width, height); };
    callbacks.on_theme_change = [this](const std::string& theme) { handle_theme_change(theme); };
    QWidget* window = root.load();
    IMainScreen* screen = deps_.make_main_screen(window, state, callbacks);
    // The screen fills the window and takes all extra space.
    static_cast<QVBoxLayout*>(window->layout())->addWidget(screen, 1);
    QObject::connect(screen, &QObject::destroyed, [this, screen] {
        IMainScreen* expected = screen;
        main_screen.compare_exchange_strong(expected, nullptr);
    });
    main_screen.store(screen);
    screen->load_settings(prefs, advanced_mode);
    // A start by hotkey during start-up has already set the state: show it.
    if (state.automation_running.load()) screen->update_status(true);

    // The provider is asked only while the onboarding is not complete; the wizard opens once the
    // event loop runs.
    if (!storage_manager::is_onboarding_complete() && deps_.onboarding_provider()->should_show_onboarding()) {
        logger()->info("First launch detected, showing onboarding wizard");
        QTimer::singleShot(100, window, guarded([this] { show_onboarding(); }));
    }
    logger()->debug("Main screen displayed");
}

void VarnelApp::show_onboarding() {
    // The wizard lives on its own over the main window; no reference is kept.
    deps_.onboarding_provider()->get_onboarding_wizard(root.load(), [this] { on_onboarding_complete(); });
}

void VarnelApp::on_onboarding_complete() {
    storage_manager::set_onboarding_complete();
    logger()->info("Onboarding completed");
}

void VarnelApp::handle_toggle() {
    state.toggle();
    const bool running = state.automation_running.load();
    logger()->info(std::string("Automation ") + (running ? "started" : "stopped") + " via UI");
    minimize_window();
    if (IMainScreen* screen = main_screen.load()) screen->update_status(state.automation_running.load());
}

void VarnelApp::handle_settings_change(const std::string& key, bool value) {
    SettingsUpdate update;
    update.*lookup(setting_map, key) = value;
    state.update_settings(update);
    logger()->info("Setting changed: " + key + "=" + py_bool(value));
    save_preferences();
}

void VarnelApp::handle_intensity_change(const std::string& intensity_key, int value) {
    if (value < INTENSITY_LOW || value > INTENSITY_HIGH)
        throw std::out_of_range("not an intensity level: " + std::to_string(value));
    IntensityUpdate update;
    update.*lookup(intensity_map, intensity_key) = value;
    state.update_intensity(update);
    logger()->info("Intensity changed: " + intensity_key + "=" + intensity_labels[static_cast<std::size_t>(value)]);
    save_preferences();
}

void VarnelApp::handle_advanced_mode_change(bool is_advanced) {
    advanced_mode = is_advanced;
    logger()->info(std::string("Advanced mode ") + (is_advanced ? "enabled" : "disabled"));
    save_preferences();
}

void VarnelApp::handle_theme_change(const std::string& theme) {
    current_theme = theme;
    logger()->info("Theme changed to " + theme);
    // The window follows the theme before the save, so a failed save leaves no half-themed window.
    if (QWidget* window = root.load()) {
        paint_background(window);
        ui::set_window_icon(window, theme);
    }
    save_preferences();
}

void VarnelApp::save_preferences() {
    nlohmann::ordered_json record = state.get_settings_dict();
    record["advanced_mode"] = advanced_mode;
    record["theme"] = ui::get_current_theme();
    if (IMainScreen* screen = main_screen.load(); screen && !advanced_mode)
        record["activity_level"] = screen->activity_level();
    storage_manager::save_preferences(record);
    logger()->debug("Preferences saved");
}

void VarnelApp::setup_hotkeys() {
    hotkey_manager = std::make_unique<HotkeyManager>(
        state, [this] { on_hotkey_start(); }, [this] { on_hotkey_stop(); }, [this] { on_emergency(); },
        deps_.hotkey_parts());
    hotkey_manager->start();
    started_hotkeys_.store(hotkey_manager.get());
    logger()->info("Hotkey manager started");
}

void VarnelApp::queue_hotkey_window_work() {
    if (root.load()) post_to_ui([this] { minimize_window(); });
    if (main_screen.load()) {
        post_to_ui([this] {
            if (IMainScreen* screen = main_screen.load()) screen->update_status(state.automation_running.load());
        });
    }
}

void VarnelApp::on_hotkey_start() {
    on_hotkey_thread("start", [this] {
        logger()->info("Automation started via hotkey");
        queue_hotkey_window_work();
    });
}

void VarnelApp::on_hotkey_stop() {
    on_hotkey_thread("stop", [this] {
        logger()->info("Automation stopped via hotkey");
        queue_hotkey_window_work();
    });
}

void VarnelApp::on_emergency() {
    on_hotkey_thread("emergency", [this] {
        logger()->warn("Emergency shutdown triggered");
        if (!root.load()) return;

        // Set once the queued close has run, whether it succeeded or not.
        struct Done {
            std::promise<void> promise;
            ~Done() {
                try {
                    promise.set_value();
                } catch (...) {
                }
            }
        };
        auto done = std::make_shared<Done>();
        std::future<void> closed = done->promise.get_future();
        post_to_ui([this, done] {
            try {
                if (QWidget* window = root.load()) delete window;
            } catch (...) {
                logger()->error("Error during emergency shutdown: " + current_exception_text());
            }
        });
        done.reset();
        // Bounded: the event loop may not run yet, or may be busy.
        closed.wait_for(deps_.emergency_wait_bound);
    });
}

void VarnelApp::stop_for_end_request() {
    try {
        state.shutdown();
    } catch (...) {
        try {
            logger()->error("Error while stopping for the end: " + current_exception_text());
        } catch (...) {
        }
    }
    if (HotkeyManager* hotkeys = started_hotkeys_.load()) hotkeys->stop();
}
