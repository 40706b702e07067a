// The program from its command line (run_program) with fakes in place of the devices, the key
// sources, the main screen and the fatal error's message box, on Qt's offscreen platform (the X
// display is only looked for, as the program does before its toolkit starts). Each case runs the
// program in a process of its own, which it ends.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <stdexcept>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "app/gui/program.h"
#include "core/process_exit.h"
#include "fakes/fake_app_switcher.h"
#include "fakes/fake_clock.h"
#include "fakes/fake_devices.h"
#include "fakes/fake_key_source.h"
#include "fakes/fake_random.h"
#include "fakes/temp_dir.h"
#include "ui/main_screen_interface.h"

namespace {

using namespace std::chrono_literals;

// Something that happens once, waited for with a bound.
class Moment {
public:
    void arrive() {
        std::lock_guard<std::mutex> hold(mutex_);
        arrived_ = true;
        changed_.notify_all();
    }
    bool wait(std::chrono::milliseconds bound) {
        std::unique_lock<std::mutex> hold(mutex_);
        return changed_.wait_for(hold, bound, [this] { return arrived_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool arrived_ = false;
};

// A keyboard on which the first key pressed stays down until the process's end has begun (the
// keyboard's quiesce) or the error is shown, and whose press has the UI thread run `error`
// meanwhile: the error comes while a worker holds a key, as it may for real.
class KeyboardHeldAtTheError : public fakes::RecordingKeyboard {
public:
    KeyboardHeldAtTheError(engine::Clock& clock, std::function<void()> error)
        : fakes::RecordingKeyboard(&clock), error_(std::move(error)) {}

    void press(const engine::Key& key) override {
        fakes::RecordingKeyboard::press(key);
        if (!first_) return;
        first_ = false;
        QMetaObject::invokeMethod(QCoreApplication::instance(), error_, Qt::QueuedConnection);
        for (auto deadline = std::chrono::steady_clock::now() + 60s; std::chrono::steady_clock::now() < deadline;) {
            if (end_begun.wait(5ms) || shown.wait(5ms)) break;
        }
    }

    // The keys pressed and not released yet.
    int keys_down() const {
        std::map<engine::Key, int> down;
        for (const auto& event : events()) down[event.key] += event.down ? 1 : -1;
        int held = 0;
        for (const auto& [key, n] : down) held += n > 0 ? 1 : 0;
        return held;
    }

    Moment end_begun;
    Moment shown;

private:
    const std::function<void()> error_;
    bool first_ = true;  // read and written by the one worker that types
};

// The program's parts in the process that runs it; kept for good, since the process ends with
// its threads still running.
struct Rig {
    explicit Rig(std::function<void()> error) : keys(clock, std::move(error)) {}

    fakes::ScaledClock clock{1000.0};
    fakes::SeededRandom rng{7};
    fakes::RecordingPointer pointer{{1920, 1080}, {960, 540}, &clock};
    KeyboardHeldAtTheError keys;
    engine::KeyboardController keyboard{keys};
    fakes::RecordingWheel wheel{&clock};
    fakes::FakeAppSwitcher switcher;
    std::atomic<fakes::FakeKeySource*> listener{nullptr};
    std::atomic<AutomationState*> state{nullptr};
};

// The main window's content: it presses Start/End once the event loop runs, as a user would.
class StartingScreen : public IMainScreen {
public:
    StartingScreen(QWidget* root, const MainScreenCallbacks& callbacks) : IMainScreen(root) {
        QTimer::singleShot(0, this, [toggle = callbacks.on_toggle] { toggle(); });
    }
    void update_status(bool) override {}
    void load_settings(const nlohmann::ordered_json&, bool) override {}
    int activity_level() const override { return 1; }
};

AppDeps rig_deps(Rig& rig, std::function<void(const std::string&)> show_fatal_error) {
    // The program installed the quiesce of the process-wide keyboard; its workers here use the
    // rig's, whose wait for the key group has a bound only a hang reaches: the case is about what
    // comes first, not about a group that outlasts the program's bound.
    set_exit_quiesce([&rig] {
        rig.keys.end_begun.arrive();
        rig.keyboard.quiesce(60s);
    });
    AppDeps deps;
    deps.make_engine = [&rig](AutomationState& state) {
        rig.state = &state;
        return std::make_unique<AutomationEngine>(EngineParts{
            .state = state,
            .clock = rig.clock,
            .rng = rig.rng,
            .mouse = rig.pointer,
            .keyboard_controller = rig.keyboard,
            .wheel = rig.wheel,
            .app_switcher = &rig.switcher,
            .is_windows = false,
            .platform_name = "Linux",
        });
    };
    deps.hotkey_parts = [&rig] {
        HotkeyManager::Parts parts;
        parts.is_windows = [] { return false; };
        parts.load_registry = []() -> std::unique_ptr<HotkeyRegistry> {
            throw HotkeyRegistryUnavailable("no registry in tests");
        };
        parts.make_listener = [&rig]() -> std::unique_ptr<KeySource> {
            auto made = std::make_unique<fakes::FakeKeySource>();
            rig.listener = made.get();
            return made;
        };
        parts.exit_process = [](int code) { terminate_process(code); };
        return parts;
    };
    deps.make_main_screen = [](QWidget* root, AutomationState&, const MainScreenCallbacks& callbacks) {
        return new StartingScreen(root, callbacks);
    };
    deps.detect_system_theme = [] { return std::string("dark"); };
    deps.show_fatal_error = std::move(show_fatal_error);
    return deps;
}

// The program as glidestone runs it, with the given dependencies.
[[noreturn]] void run_the_program(const std::function<AppDeps()>& deps) {
    // Only a hang gets this far: the case's process ends well before.
    std::thread([] {
        std::this_thread::sleep_for(90s);
        std::fputs("the program did not end\n", stderr);
        std::_Exit(3);
    }).detach();
    static char name[] = "glidestone";
    static char* argv[] = {name, nullptr};
    run_program(1, argv, deps);
    std::fputs("the program returned\n", stderr);
    std::_Exit(4);
}

// The data folder's parent (XDG_DATA_HOME) of the program's process, made by the test's own
// process, which the other inherits it from, and removed when the test's process ends.
void use_data_home_with_preferences(const std::string& preferences) {
    if (const char* known = std::getenv("NW_PROGRAM_TEST_DATA_HOME"); known && *known) return;
    static fakes::TempDir home{"program"};
    const std::filesystem::path folder = home.path / "Nudgewell";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "preferences.json", std::ios::binary) << preferences;
    setenv("NW_PROGRAM_TEST_DATA_HOME", home.path.c_str(), 1);
    setenv("XDG_DATA_HOME", home.path.c_str(), 1);
}

class ProgramFatalError : public ::testing::Test {
protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        use_data_home_with_preferences(
            R"({"enable_keyboard_activity": true, "enable_mouse_movement": true, "enable_clicks": true,)"
            R"( "enable_scrolling": true, "theme": "dark"})");
    }
};

// A fatal error while the simulation runs (a Qt fatal message, an exception out of the event
// loop, each raised while a worker holds a key) shows its message box only once the simulation
// has stopped: no key is down, the workers' run and the application are over, the hotkeys are
// stopped. The error's line is on standard error before the box, and the program ends with
// status 1 once the box is closed.
TEST_F(ProgramFatalError, TheSimulationStopsBeforeTheErrorIsShown) {
    struct Row {
        const char* what;
        void (*error)();
        const char* line;  // as a regular expression
    };
    const Row rows[] = {
        {"a Qt fatal message", [] { qFatal("the window system went away"); },
         "Unhandled exception in main: the window system went away"},
        {"an exception out of the event loop", [] { throw std::runtime_error("the screen could not be drawn"); },
         "Unhandled exception in main: the screen could not be drawn\nException type: std::runtime_error"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EXIT(
            {
                static Rig& rig = *new Rig(row.error);
                run_the_program([] {
                    return rig_deps(rig, [](const std::string&) {
                        AutomationState* state = rig.state.load();
                        fakes::FakeKeySource* listener = rig.listener.load();
                        std::fprintf(stderr,
                                     "the box shows: %d key(s) down, simulation %s, application %s, hotkeys %s\n",
                                     rig.keys.keys_down(),
                                     state && state->automation_running.load() ? "running" : "stopped",
                                     state && state->application_active.load() ? "active" : "over",
                                     listener && listener->stop_calls() > 0 ? "stopped" : "listening");
                        std::fflush(stderr);
                        rig.keys.shown.arrive();
                    });
                });
            },
            ::testing::ExitedWithCode(1),
            std::string(row.line) +
                "\nthe box shows: 0 key\\(s\\) down, simulation stopped, application over, hotkeys stopped\n");
    }
}

}  // namespace
