// The controller with fakes in place of the devices, the key sources and the main screen, on
// Qt's offscreen platform: the window it opens, what the hotkey callbacks queue onto the UI thread
// and when, the emergency stop's bounded wait, the Start/End button and the theme at start-up.
#include <gtest/gtest.h>

#include <QDialog>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/gui/varnel_app.h"
#include "core/config.h"
#include "fakes/fake_app_switcher.h"
#include "fakes/fake_clock.h"
#include "fakes/fake_devices.h"
#include "fakes/fake_key_source.h"
#include "fakes/fake_random.h"
#include "fakes/journal.h"
#include "fakes/log_capture.h"
#include "gui_support.h"
#include "widget_probes.h"
#include "onboarding/onboarding.h"
#include "onboarding/onboarding_wizards.h"
#include "ui/kit/button.h"
#include "ui/kit/step_slider.h"
#include "ui/modern_switch.h"
#include "ui/setting_row.h"
#include "ui/snap_slider.h"
#include "ui/main_screen.h"
#include "ui/theme.h"

namespace {

using namespace std::chrono_literals;
using fakes::Journal;
using fakes::LogCapture;
using Clock = std::chrono::steady_clock;

// Compares the running thread with the thread of the application object, which is the UI thread.
// This requires the application object to exist, which the rig makes first.
bool on_ui_thread() { return QThread::currentThread() == QCoreApplication::instance()->thread(); }

// Records each call with whether it ran on the UI thread and whether the window was minimised;
// keeps the controller's callbacks so a test can report what a user did, as the screen would.
class FakeScreen : public IMainScreen {
public:
    // The callbacks are copied and kept so a test can call them later, as the real screen would
    // after a user's action. loaded_at may be null; the rig always passes its own stamp.
    FakeScreen(QWidget* root, Journal& journal, bool throw_on_status, MainScreenCallbacks callbacks, int level,
               Clock::time_point* loaded_at = nullptr)
        : IMainScreen(root),
          callbacks(std::move(callbacks)),
          level(level),
          root_(root),
          journal_(journal),
          throw_on_status_(throw_on_status),
          loaded_at_(loaded_at) {}

    // An entry reads like "update_status(true) minimized" when called on the UI thread with the
    // window minimised. The throw comes after the record, so a failing call is still journaled.
    void update_status(bool running) override {
        journal_.add(std::string("update_status(") + (running ? "true" : "false") + ")" +
                     (on_ui_thread() ? "" : " off the UI thread") + (root_->isMinimized() ? " minimized" : ""));
        if (throw_on_status_) throw std::runtime_error("status failed");
    }
    void load_settings(const nlohmann::ordered_json&, bool advanced_mode) override {
        journal_.add(std::string("load_settings(") + (advanced_mode ? "advanced" : "basic") + ")");
        // Stamps the moment the screen got its settings; the first-launch test measures the
        // wizard's delay from it.
        if (loaded_at_) *loaded_at_ = Clock::now();
    }
    int activity_level() const override { return level; }

    MainScreenCallbacks callbacks;
    int level;

private:
    QWidget* root_;
    Journal& journal_;
    bool throw_on_status_;
    Clock::time_point* loaded_at_;
};

// A controller over a temporary data folder, with fake devices, key sources and screen; the
// emergency stop waits for the window's close up to emergency_bound.
struct AppRig {
    // The steps run in order. The application object comes first for Qt, then config::init points
    // the preferences at the temporary folder. Only then does PREFERENCES_FILE name the file
    // written here. The lambdas capture this and read fields such as screen_throws, screen_level
    // and detected_theme when called, so a test may change them after construction and before run.
    explicit AppRig(std::optional<std::string> preferences = std::nullopt, bool real_screen = false,
                    std::chrono::milliseconds emergency_bound = 300ms)
        : bound(emergency_bound) {
        guitest::app();
        config::init(data.path);
        if (preferences) std::ofstream(config::PREFERENCES_FILE(), std::ios::binary) << *preferences;
        ui::initialise_ui_components();
        AppDeps deps;
        deps.make_engine = [this](AutomationState& state) {
            return std::make_unique<AutomationEngine>(EngineParts{
                .state = state,
                .clock = clock,
                .rng = rng,
                .mouse = pointer,
                .keyboard_controller = keyboard,
                .wheel = wheel,
                .app_switcher = &switcher,
                .is_windows = false,
                .platform_name = "Linux",
            });
        };
        deps.hotkey_parts = [this] {
            HotkeyManager::Parts parts;
            parts.is_windows = [] { return false; };
            parts.load_registry = []() -> std::unique_ptr<HotkeyRegistry> {
                throw HotkeyRegistryUnavailable("no registry in tests");
            };
            parts.make_listener = [this]() -> std::unique_ptr<KeySource> {
                auto made = std::make_unique<fakes::FakeKeySource>();
                listener = made.get();
                return made;
            };
            // Throws instead of ending the process, so a call that would quit shows up as an error
            // inside the test process.
            parts.exit_process = [](int) { throw std::runtime_error("the process would end here"); };
            return parts;
        };
        if (real_screen) {
            // Real-screen rigs use the program's own screen, so tests can click its actual
            // widgets.
            deps.make_main_screen = AppDeps::production().make_main_screen;
        } else {
            deps.make_main_screen = [this](QWidget* root, AutomationState&, const MainScreenCallbacks& callbacks) {
                return new FakeScreen(root, journal, screen_throws, callbacks, screen_level, &screen_loaded_at);
            };
        }
        deps.detect_system_theme = [this] {
            ++detector_calls;
            return detected_theme;
        };
        deps.emergency_wait_bound = bound;
        // Counts every request and hands out the provider a test installed, or else the
        // platform's.
        deps.onboarding_provider = [this] {
            ++provider_asks;
            return onboarding_provider ? onboarding_provider : production_onboarding_provider();
        };
        app = std::make_unique<VarnelApp>(std::move(deps));
    }

    // The state's shutdown and the hotkeys' stop come first, so the workers and the listener end
    // before the wait. The app is the last member declared, so it is destroyed first and the fakes
    // after it. The 60 s bound is reached only by a hang.
    ~AppRig() {
        app->state.shutdown();
        if (app->hotkey_manager) app->hotkey_manager->stop();
        // The workers use the rig's fakes: they must be gone before the fakes are.
        const auto deadline = Clock::now() + 60s;
        while (app->engine->running_workers() > 0 && Clock::now() < deadline) std::this_thread::sleep_for(5ms);
        EXPECT_EQ(app->engine->running_workers(), 0) << "the workers did not end";
        // The root is already null when a test closed the window; deleting null does nothing.
        // processEvents then delivers what the deletion posted.
        delete app->root.load();
        QCoreApplication::processEvents();
    }

    // Runs the whole start-up and the event loop; step runs once the loop runs. A watchdog ends
    // the loop after 60 s (only a hang takes that long); the result says whether the window's end
    // ended it.
    bool run(const std::function<void()>& step) {
        // The watchdog exits the loop with code 99 and marks that it fired. So run returns false
        // only when the loop did not end through the window.
        bool watchdog_fired = false;
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [&] {
            watchdog_fired = true;
            QCoreApplication::exit(99);
        });
        watchdog.start(60000);
        // A zero timer runs step once app->run has entered its event loop, not before.
        QTimer::singleShot(0, step);
        app->run();
        return !watchdog_fired;
    }

    // The whole start-up; once the event loop runs, step gets the screen the controller built and
    // then the window is closed.
    template <class Screen>
    void with_screen(const std::function<void(Screen&)>& step) {
        // EXPECT rather than ASSERT here lets the window still be closed when the cast fails, so
        // run ends without waiting for the watchdog.
        const bool ended = run([&] {
            auto* screen = dynamic_cast<Screen*>(app->main_screen.load());
            EXPECT_NE(screen, nullptr);
            if (screen) step(*screen);
            if (QWidget* window = app->root.load()) window->close();
        });
        EXPECT_TRUE(ended);
    }

    // The stored record as the file holds it, keys in file order.
    nlohmann::ordered_json stored() const {
        std::ifstream in(config::PREFERENCES_FILE(), std::ios::binary);
        // parse throws when the file is missing or does not hold valid JSON.
        return nlohmann::ordered_json::parse(in);
    }

    // Makes every save fail: the file's replacement cannot be written where it goes.
    void block_saves() const {
        guitest::fs::path tmp = config::PREFERENCES_FILE();
        tmp += ".tmp";
        // The directory stays in the rig's data folder, so every later save of this rig fails too.
        guitest::fs::create_directory(tmp);
    }

    bool preferences_written() const { return guitest::fs::exists(config::PREFERENCES_FILE()); }
    // The file's bytes; nullopt while there is none.
    std::optional<std::string> preferences_bytes() const {
        // nullopt tells a missing file apart from an empty one.
        if (!preferences_written()) return std::nullopt;
        std::ifstream in(config::PREFERENCES_FILE(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    guitest::TempDir data{"app"};
    fakes::ScaledClock clock{1000.0};
    fakes::SeededRandom rng{7};
    fakes::RecordingPointer pointer;
    fakes::RecordingKeyboard keys;
    engine::KeyboardController keyboard{keys};
    fakes::RecordingWheel wheel;
    fakes::FakeAppSwitcher switcher;
    // Set by make_listener when the hotkeys are built; the hotkey manager owns the object, so this
    // stays a plain pointer, null until then.
    fakes::FakeKeySource* listener = nullptr;
    Journal journal;
    bool screen_throws = false;
    int screen_level = 1;
    // When the controller handed the fake screen its settings, the last step of showing it.
    Clock::time_point screen_loaded_at{};
    std::string detected_theme = "dark";
    int detector_calls = 0;
    const std::chrono::milliseconds bound;
    // The platform's provider unless a test puts another in place; how often it was asked for.
    OnboardingProvider* onboarding_provider = nullptr;
    int provider_asks = 0;
    std::unique_ptr<VarnelApp> app;
};

// Rows: with no file or the basic view, 715×570; with the advanced view, 750×780. "advanced_mode":
// 1 also gives the advanced size. Minimum and maximum equal the size, so the window cannot be
// resized.
TEST(VarnelAppRun, OpensTheFixedSizeWindowOfTheStoredViewAndClosingItEndsTheRun) {
    struct Row {
        std::optional<std::string> preferences;
        QSize size;
    };
    const std::vector<Row> rows = {
        {std::nullopt, {715, 570}},
        {R"({"advanced_mode": false, "theme": "dark"})", {715, 570}},
        {R"({"advanced_mode": true, "theme": "dark"})", {750, 780}},
        {R"({"advanced_mode": 1})", {750, 780}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.preferences.value_or("no preferences file"));
        AppRig rig(row.preferences);
        const auto stored = rig.preferences_bytes();
        QWidget* shown = nullptr;
        QSize size, min, max;
        QString title;
        bool visible = false, minimized = true;
        // Declared outside the step and shown, never closed, to show that the close of the main
        // window alone ends the loop.
        QWidget other_window;
        const bool ended_by_close = rig.run([&] {
            shown = rig.app->root.load();
            size = shown->size();
            min = shown->minimumSize();
            max = shown->maximumSize();
            title = shown->windowTitle();
            visible = shown->isVisible();
            minimized = shown->isMinimized();
            // Other windows of the program stay open: one inside the main window, one apart.
            (new QDialog(shown))->show();
            other_window.show();
            shown->close();
        });
        EXPECT_TRUE(ended_by_close) << "closing the main window must end the event loop";
        EXPECT_EQ(size, row.size);
        EXPECT_EQ(min, row.size);
        EXPECT_EQ(max, row.size);
        EXPECT_EQ(title, "Nudgewell");
        EXPECT_TRUE(visible);
        EXPECT_FALSE(minimized);
        EXPECT_EQ(rig.app->root.load(), nullptr);
        EXPECT_EQ(rig.app->main_screen.load(), nullptr);
        // The five workers still run after the loop ends; only the rig's destructor ends them.
        EXPECT_EQ(rig.app->engine->running_workers(), 5);
        EXPECT_EQ(rig.preferences_bytes(), stored) << "nothing is saved at start-up or at the close";
    }
}

// The hotkey's start comes from another thread before any window exists. processEvents runs what
// it queued, which logs the start but minimises nothing. The screen built later shows running
// right after its settings: the journal holds exactly load_settings(basic) then
// update_status(true).
TEST(VarnelAppHotkeys, AStartBeforeTheWindowExistsDoesNoWindowWorkAndTheScreenThenShowsRunning) {
    AppRig rig;
    LogCapture log("__main__");
    std::thread hotkey_thread([&] {
        rig.app->state.start();
        rig.app->on_hotkey_start();
    });
    hotkey_thread.join();
    QCoreApplication::processEvents();
    EXPECT_TRUE(log.contains("Automation started via hotkey"));
    EXPECT_FALSE(log.contains("Window minimized"));

    bool minimized = true;
    rig.run([&] {
        minimized = rig.app->root.load()->isMinimized();
        rig.app->root.load()->close();
    });
    EXPECT_FALSE(minimized);
    EXPECT_FALSE(log.contains("Window minimized"));
    EXPECT_EQ(rig.journal.entries(), (std::vector<std::string>{"load_settings(basic)", "update_status(true)"}));
}

// The status comes from the state when the queued work runs, not from the moment of the hotkey.
// Stopping after delivery and before the work therefore shows update_status(false), still
// minimised first.
TEST(VarnelAppHotkeys, WindowWorkRunsOnTheUiThreadMinimiseFirstThenTheStatusTheStateHasThen) {
    struct Row {
        const char* name;
        bool stop_before_the_work_runs;
        std::string status;
    };
    const std::vector<Row> rows = {
        {"start stays", false, "update_status(true) minimized"},
        {"stopped before the queued work ran", true, "update_status(false) minimized"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        AppRig rig;
        LogCapture log("__main__");
        rig.run([&] {
            // Ctrl+Shift+U through the listener: the callbacks run on the listener's thread.
            rig.listener->press(KeyStroke::control());
            rig.listener->press(KeyStroke::shift());
            rig.listener->press(KeyStroke::of_character("u"));
            ASSERT_TRUE(rig.listener->wait_delivered());
            if (row.stop_before_the_work_runs) rig.app->state.stop();
            // Queued after the hotkey's window work, so that work runs before the close.
            QTimer::singleShot(0, [&] { rig.app->root.load()->close(); });
        });
        EXPECT_EQ(rig.journal.entries(), (std::vector<std::string>{"load_settings(basic)", row.status}));
        EXPECT_TRUE(log.contains("Automation started via hotkey"));
        EXPECT_TRUE(log.contains("Window minimized"));
    }
}

// Presses Ctrl+Shift and the key through the listener, waits until the listener's thread has
// handled it, then runs the window work it queued (the caller is on the UI thread).
void press_hotkey(AppRig& rig, const char* key) {
    rig.listener->press(KeyStroke::control());
    rig.listener->press(KeyStroke::shift());
    rig.listener->press(KeyStroke::of_character(key));
    rig.listener->release(KeyStroke::of_character(key));
    rig.listener->release(KeyStroke::shift());
    rig.listener->release(KeyStroke::control());
    ASSERT_TRUE(rig.listener->wait_delivered());
    QCoreApplication::sendPostedEvents();
}

// Every start and every stop by hotkey minimises the window and shows the status the state has,
// a stop while nothing runs included.
TEST(VarnelAppHotkeys, EachStartAndStopByHotkeyShowsItsStatus) {
    struct Row {
        const char* name;
        std::vector<const char*> keys;
        std::vector<std::string> statuses;
        bool running;
    };
    const std::string running = "update_status(true) minimized", idle = "update_status(false) minimized";
    // "K while stopped" still minimises and shows idle. The final running flag follows the last
    // key: U leaves it running and K leaves it stopped.
    const std::vector<Row> rows = {
        {"U", {"u"}, {running}, true},
        {"K while stopped", {"k"}, {idle}, false},
        {"U then K", {"u", "k"}, {running, idle}, false},
        {"K then U", {"k", "u"}, {idle, running}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        AppRig rig;
        rig.run([&] {
            for (const char* key : row.keys) {
                // Restored before each press so every hotkey's own minimise is seen, not one left
                // over from the press before.
                rig.app->root.load()->showNormal();
                press_hotkey(rig, key);
            }
            rig.app->root.load()->close();
        });
        std::vector<std::string> expected = {"load_settings(basic)"};
        expected.insert(expected.end(), row.statuses.begin(), row.statuses.end());
        EXPECT_EQ(rig.journal.entries(), expected);
        EXPECT_EQ(rig.app->state.automation_running.load(), row.running);
    }
}

// The program's own screen after Ctrl+Shift+U and then Ctrl+Shift+K: "End" in the running look,
// then "Start" in the idle look again.
TEST(VarnelAppWithTheMainScreen, TheStopHotkeyBringsStartBackInTheIdleLook) {
    AppRig rig(R"({"theme": "dark"})", /*real_screen=*/true);
    struct Look {
        std::string text, fill, painted, text_colour, border, hover;
        bool minimized;
    };
    std::vector<Look> looks;
    rig.with_screen<ui::MainScreen>([&](ui::MainScreen& screen) {
        kit::Button* button = screen.toggle_btn;
        for (const char* key : {"u", "k"}) {
            rig.app->root.load()->showNormal();
            press_hotkey(rig, key);
            // The painted colour is sampled at x 6, halfway down, a point inside the button near
            // its left edge.
            looks.push_back({button->text().toStdString(), guitest::name(button->fill()),
                             guitest::name(guitest::painted(button, {6, button->height() / 2})),
                             guitest::name(button->text_color()), guitest::name(button->border_color()),
                             guitest::name(button->hover_fill()), rig.app->root.load()->isMinimized()});
        }
    });
    ASSERT_EQ(looks.size(), 2u);
    const config::Palette& dark = config::COLORS_DARK;
    EXPECT_EQ(looks[0].text, "End");
    EXPECT_EQ(looks[0].fill, dark[config::Role::error]);
    EXPECT_EQ(looks[0].painted, dark[config::Role::error]);
    EXPECT_EQ(looks[0].text_colour, dark[config::Role::button_text]);
    EXPECT_EQ(looks[0].border, dark[config::Role::error]);
    // The running look's hover colour is checked against a fixed value and not a palette role.
    EXPECT_EQ(looks[0].hover, "#CC0000");
    EXPECT_TRUE(looks[0].minimized);
    EXPECT_EQ(looks[1].text, "Start");
    EXPECT_EQ(looks[1].fill, dark[config::Role::button_bg]);
    EXPECT_EQ(looks[1].painted, dark[config::Role::button_bg]);
    EXPECT_EQ(looks[1].text_colour, dark[config::Role::button_text]);
    EXPECT_EQ(looks[1].border, dark[config::Role::button_bg]);
    EXPECT_EQ(looks[1].hover, dark[config::Role::button_hover]);
    EXPECT_TRUE(looks[1].minimized);
    EXPECT_FALSE(rig.app->state.automation_running.load());
}

// The screen throws on every status. The error from the queued work is logged once at ERROR with
// its message, and the window still exists afterwards. The direct minimize_window call adds the
// second "Window minimized" line to the one from the hotkey.
TEST(VarnelAppHotkeys, AnErrorInQueuedWindowWorkIsReportedAndTheWindowGoesOn) {
    AppRig rig;
    rig.screen_throws = true;
    LogCapture log("__main__");
    bool alive_after = false;
    rig.run([&] {
        std::thread([&] {
            rig.app->state.start();
            rig.app->on_hotkey_start();
        }).join();
        QTimer::singleShot(0, [&] {
            alive_after = rig.app->root.load() != nullptr;
            rig.app->minimize_window();
            rig.app->root.load()->close();
        });
    });
    EXPECT_TRUE(alive_after);
    EXPECT_EQ(log.messages(spdlog::level::err),
              (std::vector<std::string>{"Exception in event handler: status failed"}));
    EXPECT_EQ(log.count("Window minimized"), 2u);
}

TEST(VarnelAppEmergency, WaitsForTheCloseOnTheUiThreadButNoLongerThanTheBound) {
    // The event loop does not run: the wait runs out, and the close happens once it runs.
    {
        AppRig rig;
        LogCapture log("__main__");
        rig.app->create_window();
        Clock::duration waited{};
        std::thread([&] {
            const auto t0 = Clock::now();
            rig.app->on_emergency();
            waited = Clock::now() - t0;
        }).join();
        EXPECT_GE(waited, rig.bound);
        EXPECT_LT(waited, rig.bound + 1s);
        EXPECT_NE(rig.app->root.load(), nullptr);
        QCoreApplication::processEvents();
        EXPECT_EQ(rig.app->root.load(), nullptr);
        EXPECT_TRUE(log.contains("Emergency shutdown triggered"));
    }
    // The event loop runs: the window is gone when the call returns, long before the bound.
    {
        // A 60 s bound, with the emergency thread started inside the running loop. Returning in
        // under 30 s with the window gone shows the call waited for the close and not for the
        // bound.
        AppRig rig(std::nullopt, false, 60s);
        AppRig* r = &rig;
        Clock::duration waited{};
        bool gone_on_return = false;
        std::thread emergency;
        const bool ended = rig.run([&] {
            emergency = std::thread([&, r] {
                const auto t0 = Clock::now();
                r->app->on_emergency();
                waited = Clock::now() - t0;
                gone_on_return = r->app->root.load() == nullptr;
            });
        });
        // Joined only after run returns; the thread's results are read after the join.
        emergency.join();
        EXPECT_TRUE(ended);
        EXPECT_TRUE(gone_on_return);
        EXPECT_LT(waited, rig.bound / 2);
    }
    // No window yet: nothing to close, no wait.
    {
        AppRig rig(std::nullopt, false, 60s);
        LogCapture log("__main__");
        const auto t0 = Clock::now();
        // With no window built, on_emergency returns at once and logs no error.
        std::thread([&] { rig.app->on_emergency(); }).join();
        EXPECT_LT(Clock::now() - t0, rig.bound / 2);
        EXPECT_TRUE(log.contains("Emergency shutdown triggered"));
        EXPECT_TRUE(log.messages(spdlog::level::err).empty());
    }
}

// Two clicks on the real button. The first starts, minimises and shows "End"; the second stops,
// minimises again and shows "Start". Neither click writes the file, whose bytes stay as before,
// and the stored switch stays on in the state.
TEST(VarnelAppToggle, TheStartEndButtonTogglesMinimisesShowsTheStatusAndNeverSaves) {
    AppRig rig(R"({"enable_mouse_movement": true, "theme": "dark"})", /*real_screen=*/true);
    const auto before = rig.preferences_bytes();
    LogCapture log("__main__");
    struct Seen {
        bool running;
        bool minimized;
        QString text;
    };
    std::vector<Seen> seen;
    rig.run([&] {
        QWidget* root = rig.app->root.load();
        auto* screen = dynamic_cast<ui::MainScreen*>(rig.app->main_screen.load());
        ASSERT_NE(screen, nullptr);
        for (int i = 0; i < 2; ++i) {
            root->showNormal();
            screen->toggle_btn->click();
            seen.push_back({rig.app->state.automation_running.load(), root->isMinimized(), screen->toggle_btn->text()});
        }
        root->close();
    });
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_TRUE(seen[0].running);
    EXPECT_TRUE(seen[0].minimized);
    EXPECT_EQ(seen[0].text, "End");
    EXPECT_FALSE(seen[1].running);
    EXPECT_TRUE(seen[1].minimized);
    EXPECT_EQ(seen[1].text, "Start");
    EXPECT_EQ(log.count("Automation started via UI"), 1u);
    EXPECT_EQ(log.count("Automation stopped via UI"), 1u);
    EXPECT_TRUE(rig.app->state.enable_mouse_movement.load());
    EXPECT_EQ(rig.preferences_bytes(), before);
}

// load_preferences and create_window are called directly, without the loop. The detector is asked
// only when there is no file: it then gives light, which is applied and logged as a first launch.
// A stored "Light" is kept as the name but shown dark. A stored 5 becomes "dark".
TEST(VarnelAppPreferences, TheStoredThemeOrElseTheSystemsIsAppliedBeforeTheWindowIsBuilt) {
    struct Row {
        std::optional<std::string> preferences;
        std::string detected;
        int detector_calls;
        std::string theme;
        const config::Palette* palette;
        QColor background;
        std::string first_launch_line;
        std::string loaded_line;
    };
    const std::vector<Row> rows = {
        {std::nullopt, "light", 1, "light", &config::COLORS_LIGHT, QColor("#FFFFFF"),
         "First launch: Using system theme 'light'", "Preferences loaded: advanced_mode=False, theme=light"},
        {R"({"theme": "dark", "advanced_mode": true})", "light", 0, "dark", &config::COLORS_DARK, QColor("#000000"), "",
         "Preferences loaded: advanced_mode=True, theme=dark"},
        {R"({"theme": "light"})", "dark", 0, "light", &config::COLORS_LIGHT, QColor("#FFFFFF"), "",
         "Preferences loaded: advanced_mode=False, theme=light"},
        // Kept as stored, shown dark.
        {R"({"theme": "Light"})", "light", 0, "Light", &config::COLORS_DARK, QColor("#000000"), "",
         "Preferences loaded: advanced_mode=False, theme=Light"},
        // A hand-edited value that is no text counts as dark and does not end the program.
        {R"({"theme": 5})", "light", 0, "dark", &config::COLORS_DARK, QColor("#000000"), "",
         "Preferences loaded: advanced_mode=False, theme=dark"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.preferences.value_or("no preferences file"));
        AppRig rig(row.preferences);
        rig.detected_theme = row.detected;
        LogCapture log("__main__");
        rig.app->load_preferences();
        rig.app->create_window();
        EXPECT_EQ(rig.detector_calls, row.detector_calls);
        EXPECT_EQ(rig.app->current_theme, row.theme);
        EXPECT_EQ(ui::get_current_theme(), row.theme);
        EXPECT_EQ(config::COLORS(), *row.palette);
        EXPECT_EQ(rig.app->root.load()->palette().color(QPalette::Window), row.background);
        // The line must appear exactly once in rows that name it and never in the others.
        EXPECT_EQ(log.count("First launch: Using system theme '" + row.detected + "'"), row.first_launch_line.empty() ? 0u : 1u);
        EXPECT_TRUE(log.contains(row.loaded_line));
        if (!row.preferences) {
            // Detecting the theme on a first launch writes nothing; the file appears only with the
            // first save.
            EXPECT_FALSE(rig.preferences_written()) << "the detected theme is not written back";
        }
    }
}

// The twelve settings in the state's order: every switch off and every level Medium, but for the
// entries given (written as JSON members, e.g. R"("enable_scrolling": true)").
std::string settings_with(const std::vector<std::pair<std::string, std::string>>& changed) {
    // Starts from a fresh state's settings, in the state's order. Each value is parsed as JSON, so
    // "2" becomes the number 2 and "true" the boolean.
    nlohmann::ordered_json record = AutomationState().get_settings_dict();
    for (const auto& [key, value] : changed) record[key] = nlohmann::ordered_json::parse(value);
    return record.dump();
}

// The record as JSON text with extra members before and after the twelve settings.
nlohmann::ordered_json record_of(const std::string& before, const std::string& settings, const std::string& after) {
    // ordered_json keeps a key where it first appeared when it is assigned again. For example,
    // with before "enable_keyboard_activity" and "theme", those two stay first, the remaining
    // settings follow in order, then the after members.
    nlohmann::ordered_json record = nlohmann::ordered_json::parse("{" + before + "}");
    for (const std::string& part : {settings, "{" + after + "}"}) {
        const nlohmann::ordered_json members = nlohmann::ordered_json::parse(part);
        for (const auto& [key, value] : members.items()) record[key] = value;
    }
    return record;
}

// Basic view: an intensity change stores the screen's level, e.g. 2. Advanced view: the stored
// level, 0, is kept although the screen says 2, and turning the advanced view on with no level
// stored writes none. Going back to the basic view overwrites the stored 0 with the screen's 2 in
// its old place. Values are logged as words: 2 as High, 0 as Low, true as True.
TEST(VarnelAppSaving, EachReportedChangeGoesIntoTheStateIsLoggedAndSavesTheWholeRecordInOrder) {
    struct Row {
        const char* name;
        std::optional<std::string> preferences;
        int screen_level;
        std::function<void(VarnelApp&, FakeScreen&)> action;
        std::string log_line;
        nlohmann::ordered_json expected;
    };
    const std::vector<Row> rows = {
        {"a switch, first change ever (the detected theme is written)", std::nullopt, 1,
         [](VarnelApp&, FakeScreen& s) { s.callbacks.on_settings_change("enable_scrolling", true); },
         "Setting changed: enable_scrolling=True",
         record_of("", settings_with({{"enable_scrolling", "true"}}),
                   R"("advanced_mode": false, "theme": "dark", "activity_level": 1)")},
        {"a switch off again", R"({"enable_keyboard_activity": true, "theme": "dark"})", 1,
         [](VarnelApp&, FakeScreen& s) { s.callbacks.on_settings_change("enable_keyboard_activity", false); },
         "Setting changed: enable_keyboard_activity=False",
         record_of(R"("enable_keyboard_activity": false, "theme": "dark")", settings_with({}),
                   R"("advanced_mode": false, "activity_level": 1)")},
        {"an intensity in the basic view", std::nullopt, 2,
         [](VarnelApp&, FakeScreen& s) { s.callbacks.on_intensity_change("app_intensity", 2); },
         "Intensity changed: app_intensity=High",
         record_of("", settings_with({{"app_intensity", "2"}}),
                   R"("advanced_mode": false, "theme": "dark", "activity_level": 2)")},
        {"an intensity in the advanced view keeps the stored level",
         R"({"activity_level": 0, "advanced_mode": true, "theme": "dark"})", 2,
         [](VarnelApp&, FakeScreen& s) { s.callbacks.on_intensity_change("mouse_intensity", 0); },
         "Intensity changed: mouse_intensity=Low",
         record_of(R"("activity_level": 0, "advanced_mode": true, "theme": "dark")",
                   settings_with({{"mouse_intensity", "0"}}), "")},
        {"the advanced view on", std::nullopt, 1,
         [](VarnelApp&, FakeScreen& s) { s.callbacks.on_advanced_mode_change(true); }, "Advanced mode enabled",
         record_of("", settings_with({}), R"("advanced_mode": true, "theme": "dark")")},
        {"the basic view again stores the screen's level",
         R"({"advanced_mode": true, "theme": "light", "activity_level": 0})", 2,
         [](VarnelApp&, FakeScreen& s) { s.callbacks.on_advanced_mode_change(false); }, "Advanced mode disabled",
         record_of(R"("advanced_mode": false, "theme": "light", "activity_level": 2)", settings_with({}), "")},
        {"the theme, after the theme button switched it", std::nullopt, 1,
         [](VarnelApp&, FakeScreen& s) {
             ui::set_theme("light");
             s.callbacks.on_theme_change("light");
         },
         "Theme changed to light",
         record_of("", settings_with({}), R"("advanced_mode": false, "theme": "light", "activity_level": 1)")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        AppRig rig(row.preferences);
        rig.screen_level = row.screen_level;
        std::vector<std::string> logged;
        rig.with_screen<FakeScreen>([&](FakeScreen& screen) {
            // Both loggers are captured. The change's line must come first, and exactly one
            // message must equal "Preferences saved".
            LogCapture log(std::vector<std::string>{"__main__", "storage_manager"});
            row.action(*rig.app, screen);
            logged = log.messages();
        });
        ASSERT_FALSE(logged.empty());
        EXPECT_EQ(logged.front(), row.log_line);
        EXPECT_EQ(std::count(logged.begin(), logged.end(), "Preferences saved"), 1);
        // Compared as dumps, so the key order must match too.
        EXPECT_EQ(rig.stored().dump(), row.expected.dump());
        // The state holds what was saved.
        const nlohmann::ordered_json in_state = rig.app->state.get_settings_dict();
        const nlohmann::ordered_json stored = rig.stored();
        for (const auto& [key, value] : in_state.items()) EXPECT_EQ(stored[key], value) << key;
    }
}

// The callbacks are called directly, outside any Qt event handler, so the failed save's exception
// reaches the caller. The state already holds the change, and the file keeps its bytes.
TEST(VarnelAppSaving, AFailedSaveStopsTheHandlerAndTheChangeStays) {
    struct Row {
        const char* name;
        std::function<void(FakeScreen&)> action;
        std::function<bool(VarnelApp&)> changed;
    };
    const std::vector<Row> rows = {
        {"switch", [](FakeScreen& s) { s.callbacks.on_settings_change("switch_apps", true); },
         [](VarnelApp& a) { return a.state.switch_apps.load(); }},
        {"intensity", [](FakeScreen& s) { s.callbacks.on_intensity_change("tab_intensity", 0); },
         [](VarnelApp& a) { return a.state.tab_intensity.load() == 0; }},
        {"view", [](FakeScreen& s) { s.callbacks.on_advanced_mode_change(true); },
         [](VarnelApp& a) { return a.advanced_mode; }},
        {"theme",
         [](FakeScreen& s) {
             ui::set_theme("light");
             s.callbacks.on_theme_change("light");
         },
         [](VarnelApp& a) { return a.current_theme == "light"; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string stored = R"({"theme": "dark"})";
        AppRig rig(stored);
        LogCapture log("__main__");
        rig.with_screen<FakeScreen>([&](FakeScreen& screen) {
            rig.block_saves();
            EXPECT_ANY_THROW(row.action(screen));
        });
        EXPECT_TRUE(row.changed(*rig.app));
        EXPECT_FALSE(log.contains("Preferences saved"));
        EXPECT_EQ(rig.preferences_bytes(), stored);
    }
}

// The theme's icons beside the test program, where the program looks for them.
QImage icon_image(const QIcon& icon) { return icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32); }
QImage icon_file_image(const std::string& name) {
    return icon_image(QIcon(QCoreApplication::applicationDirPath() + "/" + QString::fromStdString(name)));
}

// The icons are read from files beside the test program. The ASSERT_NE makes sure the two files
// differ, so the icon comparison after the switch means something. When the save fails, the
// callback's exception is caught here, yet the palette and icon have changed while the file still
// says dark.
TEST(VarnelAppSaving, AThemeChangeRecoloursTheWindowAndSetsItsIconEvenWhenTheSaveFails) {
    for (bool save_fails : {false, true}) {
        SCOPED_TRACE(save_fails ? "the save fails" : "the save works");
        AppRig rig(R"({"theme": "dark"})");
        rig.with_screen<FakeScreen>([&](FakeScreen& screen) {
            QWidget* root = rig.app->root.load();
            ASSERT_EQ(icon_image(root->windowIcon()), icon_file_image("icon_dark.ico"));
            ASSERT_NE(icon_file_image("icon_dark.ico"), icon_file_image("icon_light.ico"));
            if (save_fails) rig.block_saves();
            ui::set_theme("light");
            try {
                screen.callbacks.on_theme_change("light");
            } catch (...) {
                EXPECT_TRUE(save_fails);
            }
            EXPECT_EQ(root->palette().color(QPalette::Window), QColor("#FFFFFF"));
            EXPECT_EQ(icon_image(root->windowIcon()), icon_file_image("icon_light.ico"));
        });
        EXPECT_EQ(rig.stored()["theme"], save_fails ? "dark" : "light");
    }
}

// The real screen in the controller's window: one move of the Activity Level gives six saves;
// a save that fails is reported at ERROR and the window goes on.
TEST(VarnelAppWithTheMainScreen, OneActivityLevelMoveSavesSixTimesAndAFailedSaveIsReported) {
    AppRig rig(R"({"theme": "dark"})", /*real_screen=*/true);
    rig.with_screen<ui::MainScreen>([&](ui::MainScreen& screen) {
        kit::StepSlider* level = screen.activity_level_slider->slider();
        auto slide_to = [&](int position) {
            QTest::mouseClick(level, Qt::LeftButton, {}, QPoint(level->knob_center(position), level->height() / 2));
        };
        {
            LogCapture log(std::vector<std::string>{"__main__", "storage_manager"});
            slide_to(2);
            std::size_t saved = 0;
            // Counts messages that begin with "Preferences saved: ".
            for (const std::string& m : log.messages()) saved += m.rfind("Preferences saved: ", 0) == 0 ? 1 : 0;
            EXPECT_EQ(saved, 6u);
            EXPECT_EQ(log.count("Preferences saved"), 6u);
            const auto stored = rig.stored();
            for (const char* key : {"mouse_intensity", "click_intensity", "scroll_intensity", "tab_intensity",
                                    "app_intensity", "keyboard_intensity"})
                EXPECT_EQ(stored[key], 2) << key;
            EXPECT_EQ(stored["activity_level"], 2);
            EXPECT_EQ(rig.app->state.keyboard_intensity.load(), 2);
        }
        {
            rig.block_saves();
            const auto before = rig.preferences_bytes();
            LogCapture log("__main__");
            testing::internal::CaptureStderr();
            QTest::mouseClick(screen.setting_rows.at("switch_tabs")->modern_switch()->toggle_switch(), Qt::LeftButton);
            const std::string err = testing::internal::GetCapturedStderr();
            EXPECT_TRUE(rig.app->state.switch_tabs.load()) << "the change stays";
            EXPECT_TRUE(log.contains("Setting changed: switch_tabs=True"));
            EXPECT_FALSE(log.contains("Preferences saved"));
            ASSERT_EQ(log.messages(spdlog::level::err).size(), 1u);
            EXPECT_EQ(log.messages(spdlog::level::err)[0].rfind("Exception in event handler: ", 0), 0u);
            EXPECT_NE(err.find("Exception in event handler: "), std::string::npos);
            EXPECT_EQ(rig.preferences_bytes(), before);
            EXPECT_NE(rig.app->root.load(), nullptr) << "the window goes on";
        }
    });
}

// A preferences file that is a link naming no file yet: the change takes effect, and the save
// makes the file where the link names it, in a folder that exists, the link staying a link; a
// link into a folder that does not exist fails the save with one ERROR line that names the link,
// and the link stays as it was, still naming nothing.
TEST(VarnelAppWithTheMainScreen, ASaveThroughALinkThatNamesNoFileYetMakesTheFileOrIsReported) {
    for (const bool folder_there : {true, false}) {
        SCOPED_TRACE(folder_there ? "the folder is there" : "the folder is missing");
        AppRig rig(std::nullopt, /*real_screen=*/true);
        const guitest::fs::path prefs = config::PREFERENCES_FILE();
        const guitest::fs::path target = prefs.parent_path() / "elsewhere" / "preferences.json";
        if (folder_there) guitest::fs::create_directory(target.parent_path());
        guitest::fs::create_symlink(target, prefs);
        rig.with_screen<ui::MainScreen>([&](ui::MainScreen& screen) {
            LogCapture log("__main__");
            testing::internal::CaptureStderr();
            QTest::mouseClick(screen.setting_rows.at("switch_tabs")->modern_switch()->toggle_switch(), Qt::LeftButton);
            const std::string err = testing::internal::GetCapturedStderr();
            EXPECT_TRUE(rig.app->state.switch_tabs.load()) << "the change stays";
            if (folder_there) {
                EXPECT_EQ(log.messages(spdlog::level::err), std::vector<std::string>{});
                EXPECT_TRUE(log.contains("Preferences saved"));
            } else {
                const std::string line = "Exception in event handler: cannot follow the link " + prefs.string() +
                                         ": No such file or directory";
                EXPECT_EQ(log.messages(spdlog::level::err), std::vector<std::string>{line});
                EXPECT_NE(err.find(line), std::string::npos) << err;
                EXPECT_FALSE(log.contains("Preferences saved"));
            }
        });
        EXPECT_TRUE(guitest::fs::is_symlink(prefs));
        std::error_code ec;
        EXPECT_EQ(guitest::fs::read_symlink(prefs, ec), target);
        if (folder_there) {
            EXPECT_TRUE(guitest::fs::is_regular_file(guitest::fs::symlink_status(target)));
            EXPECT_EQ(rig.stored()["switch_tabs"], true);
        } else {
            EXPECT_FALSE(guitest::fs::exists(target.parent_path()));
        }
    }
}

TEST(VarnelAppWithTheMainScreen, AStartBeforeTheScreenExistsShowsEndOnTheRealButton) {
    AppRig rig(R"({"theme": "dark"})", /*real_screen=*/true);
    // Started before with_screen builds the screen, so the real button must read the state when it
    // is made.
    rig.app->state.start();
    rig.with_screen<ui::MainScreen>([&](ui::MainScreen& screen) {
        EXPECT_EQ(screen.toggle_btn->text(), "End");
        // The first click stops what runs, as the button says.
        screen.toggle_btn->click();
        EXPECT_FALSE(rig.app->state.automation_running.load());
        EXPECT_EQ(screen.toggle_btn->text(), "Start");
    });
}

// ---------------------------------------------------------------- first launch

// The macOS provider with the macOS wizard over its seven steps (the real one has them on macOS
// only) and a stand-in for `open`.
struct MacOnboarding {
    // Declared before provider so it is constructed first; the provider is built over it.
    OnboardingWizards wizards;
    MacOSOnboardingProvider provider{wizards};
    MacOnboarding() {
        onboarding::install_onboarding_wizards(wizards);
        // Replaces the installed macOS wizard with one over the macOS steps, whose run does
        // nothing.
        wizards.macos = [](QWidget* parent, std::function<void()> on_complete) -> QWidget* {
            onboarding::OnboardingWizard::Deps deps;
            deps.steps = onboarding::MACOS_ONBOARDING_STEPS();
            deps.run = [](const std::vector<std::string>&) {};
            return new onboarding::OnboardingWizard(parent, std::move(on_complete), deps);
        };
    }
};

onboarding::StepWizard* wizard_over(QWidget* root) {
    if (!root) return nullptr;
    // findChildren looks at all descendants by default, so a wizard nested below the root's direct
    // children is found too.
    const auto found = root->findChildren<onboarding::StepWizard*>();
    return found.empty() ? nullptr : found.front();
}

// The wizard is missing when the loop starts and appears afterwards, at least 95 ms after the
// screen got its settings. It is modal, titled "Setup Guide" and parented to the main window.
// Stepping to the last step and pressing Done writes a file that holds only onboarding_complete
// true, with no settings.
TEST(VarnelAppFirstLaunch, TheWizardOpensAfterTheScreenAndCompletingItIsStored) {
    AppRig rig;
    MacOnboarding mac;
    rig.onboarding_provider = &mac.provider;
    LogCapture log("__main__");
    bool at_loop_start = true;
    bool appeared = false, modal = false;
    QWidget* parent = nullptr;
    QWidget* main_window = nullptr;
    bool stored = false;
    QString title;
    Clock::duration after{};
    const bool ended = rig.run([&] {
        QWidget* root = rig.app->root.load();
        main_window = root;
        at_loop_start = wizard_over(root) != nullptr;
        appeared = QTest::qWaitFor([&] { return wizard_over(root) != nullptr; }, 30000);
        // From the moment the main screen was shown, not from before the start-up (which alone may
        // take longer than the delay).
        after = Clock::now() - rig.screen_loaded_at;
        if (onboarding::StepWizard* w = wizard_over(root)) {
            modal = w->isModal();
            parent = w->parentWidget();
            title = w->windowTitle();
            while (!w->at_last_step()) w->go_next();
            w->go_next();  // Done
        }
        stored = QTest::qWaitFor([&] { return rig.preferences_written(); }, 30000);
        root->close();
    });
    EXPECT_TRUE(ended);
    EXPECT_FALSE(at_loop_start) << "the wizard waits for the event loop";
    ASSERT_TRUE(appeared);
    ASSERT_NE(rig.screen_loaded_at, Clock::time_point{});
    EXPECT_GE(after, 95ms) << "100 ms after the main screen";
    EXPECT_TRUE(modal);
    EXPECT_EQ(title, "Setup Guide");
    EXPECT_EQ(parent, main_window);
    ASSERT_TRUE(stored);
    EXPECT_EQ(rig.stored(), nlohmann::ordered_json::parse(R"({"onboarding_complete": true})"));
    EXPECT_EQ(log.count("First launch detected, showing onboarding wizard"), 1u);
    EXPECT_EQ(log.count("Onboarding completed"), 1u);
}

TEST(VarnelAppFirstLaunch, ACompletedOnboardingIsNotOfferedAgain) {
    AppRig rig(R"({"onboarding_complete": true})");
    MacOnboarding mac;
    rig.onboarding_provider = &mac.provider;
    LogCapture log("__main__");
    rig.with_screen<FakeScreen>([&](FakeScreen&) {});
    // With onboarding complete, the provider is never requested.
    EXPECT_EQ(rig.provider_asks, 0) << "the provider is asked only while the onboarding is not complete";
    EXPECT_FALSE(log.contains("First launch detected, showing onboarding wizard"));
}

TEST(VarnelAppFirstLaunch, QuittingBeforeTheLastStepLeavesTheFlagUnset) {
    AppRig rig;
    MacOnboarding mac;
    rig.onboarding_provider = &mac.provider;
    bool appeared = false;
    const bool ended = rig.run([&] {
        QWidget* root = rig.app->root.load();
        appeared = QTest::qWaitFor([&] { return wizard_over(root) != nullptr; }, 30000);
        // One step forward and then a close, never reaching Done, leaves no file.
        wizard_over(root)->go_next();
        root->close();
    });
    EXPECT_TRUE(ended);
    EXPECT_TRUE(appeared);
    EXPECT_FALSE(rig.preferences_written());
}

// On Linux the platform's provider is the Windows one, which wants no wizard.
TEST(VarnelAppFirstLaunch, TheRealProviderHereOpensNothingAndStoresNothing) {
    AppRig rig;
    LogCapture log("__main__");
    bool wizard_seen = false;
    const bool ended = rig.run([&] {
        QWidget* root = rig.app->root.load();
        // Waits 300 ms, longer than the wizard's delay, so a wizard that were coming would be
        // there.
        QTest::qWait(300);
        wizard_seen = wizard_over(root) != nullptr;
        root->close();
    });
    EXPECT_TRUE(ended);
    EXPECT_EQ(rig.provider_asks, 1);
    EXPECT_FALSE(production_onboarding_provider()->should_show_onboarding());
    EXPECT_FALSE(wizard_seen);
    EXPECT_FALSE(log.contains("First launch detected, showing onboarding wizard"));
    EXPECT_FALSE(rig.preferences_written());
}

// The Guide button of the program's own main screen, as it is on macOS: every press opens a new
// guide that leaves the main window usable (the presses go through the window system, where a
// modal window would stop the second).
TEST(VarnelAppGuide, EveryPressOfTheGuideButtonOpensANewNonModalGuide) {
    guitest::app();
    ui::initialise_ui_components();
    AutomationState state;
    QWidget root;
    auto* layout = new QVBoxLayout(&root);
    layout->setContentsMargins(0, 0, 0, 0);
    ui::ScreenEnv env = main_screen_env();
    env.system_name = "Darwin";
    auto* screen = new ui::MainScreen(&root, state, MainScreenCallbacks{}, env);
    layout->addWidget(screen);
    root.setFixedSize(ui::WINDOW_WIDTH_BASIC, ui::WINDOW_HEIGHT_BASIC);
    root.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&root, 30000));
    guitest::settle(&root);
    ASSERT_NE(screen->guide_btn, nullptr);
    // Mapped into root's coordinates because the clicks go to the root's window.
    const QPoint guide_centre = screen->guide_btn->mapTo(&root, screen->guide_btn->rect().center());

    QTest::mouseClick(root.windowHandle(), Qt::LeftButton, {}, guide_centre);
    QTest::mouseClick(root.windowHandle(), Qt::LeftButton, {}, guide_centre);
    const auto guides = root.findChildren<onboarding::PermissionsGuide*>();
    ASSERT_EQ(guides.size(), 2u);
    EXPECT_NE(guides[0], guides[1]);
    for (onboarding::PermissionsGuide* guide : guides) {
        EXPECT_TRUE(guide->isVisible());
        EXPECT_EQ(guide->windowModality(), Qt::NonModal);
        EXPECT_EQ(guide->windowTitle(), "Permissions Guide");
        EXPECT_EQ(guide->parentWidget(), screen);
    }
    guides[0]->close();
    guitest::settle(&root);
    for (int i = 0; i < 3; ++i) QCoreApplication::sendPostedEvents();
    EXPECT_EQ(root.findChildren<onboarding::PermissionsGuide*>().size(), 1u);
}

}  // namespace
