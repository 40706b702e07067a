// A storm of starts and stops: ten thousand Ctrl+Shift+U and Ctrl+Shift+K from the key source's
// own thread while the five workers run at High on counting devices, and the Start/End button
// clicked on the UI thread all the while. The UI thread keeps up with the queued window work; once
// the storm has passed and the queue is empty, the main screen shows exactly what the state says.
// Nothing crashes, no worker is lost, no key group falls inside another.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include "app/gui/varnel_app.h"
#include "core/config.h"
#include "fakes/fake_clock.h"
#include "fakes/fake_key_source.h"
#include "fakes/fake_random.h"
#include "fakes/temp_dir.h"
#include "soak_devices.h"
#include "ui/kit/button.h"
#include "ui/main_screen.h"
#include "ui/theme.h"
#include "ui/ui_dispatch.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int HOTKEYS = 10'000;

QApplication& app() {
    static int argc = 1;
    static char name[] = "nudgewell-storm-test";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = new QApplication(argc, argv);  // never destroyed
    return *instance;
}

// Ctrl+Shift+<key> as the listener reports it: presses, then releases in reverse.
void queue_chord(fakes::FakeKeySource& source, const std::string& key) {
    source.press(KeyStroke::control());
    source.press(KeyStroke::shift());
    source.press(KeyStroke::of_character(key));
    source.release(KeyStroke::of_character(key));
    source.release(KeyStroke::shift());
    source.release(KeyStroke::control());
}

TEST(HotkeyStorm, TheShownStatusEndsEqualToTheStateAfterTenThousandStartsAndStopsAndTheClicksBetween) {
    app();
    fakes::TempDir data("storm");
    config::init(data.path);
    // Every activity on at High, in the advanced view.
    {
        std::ofstream prefs(config::PREFERENCES_FILE(), std::ios::binary);
        prefs << R"({"theme": "dark", "advanced_mode": true, "enable_clicks": true, "switch_tabs": true,
                     "switch_apps": true, "enable_scrolling": true, "enable_mouse_movement": true,
                     "enable_keyboard_activity": true, "mouse_intensity": 2, "click_intensity": 2,
                     "scroll_intensity": 2, "tab_intensity": 2, "app_intensity": 2, "keyboard_intensity": 2})";
    }
    ui::initialise_ui_components();

    // The parts outlive the test: the detached workers may still touch them as it ends.
    struct Parts {
        soak::Faults faults;
        fakes::ScaledClock clock{20.0};
        fakes::SeededRandom rng{11};
        soak::CountingPointer pointer{faults};
        soak::GroupCheckingKeyboard keys{faults};
        engine::KeyboardController keyboard{keys};
        soak::CountingWheel wheel;
        soak::AlternatingSwitcher switcher;
        std::atomic<fakes::FakeKeySource*> listener{nullptr};
    };
    static auto* parts = new Parts();  // never destroyed

    AppDeps deps;
    deps.make_engine = [](AutomationState& state) {
        return std::make_unique<AutomationEngine>(EngineParts{state, parts->clock, parts->rng, parts->pointer,
                                                              parts->keyboard, parts->wheel, &parts->switcher,
                                                              false, "Linux"});
    };
    deps.hotkey_parts = [] {
        HotkeyManager::Parts hotkeys;
        hotkeys.is_windows = [] { return false; };
        hotkeys.load_registry = []() -> std::unique_ptr<HotkeyRegistry> {
            throw HotkeyRegistryUnavailable("no registry in tests");
        };
        hotkeys.make_listener = []() -> std::unique_ptr<KeySource> {
            auto made = std::make_unique<fakes::FakeKeySource>();
            parts->listener = made.get();
            return made;
        };
        hotkeys.exit_process = [](int) { throw std::runtime_error("the process would end here"); };
        return hotkeys;
    };
    deps.make_main_screen = AppDeps::production().make_main_screen;
    deps.detect_system_theme = [] { return std::string("dark"); };
    VarnelApp controller(std::move(deps));

    int clicks = 0;
    bool drained = false;
    std::string shown, expected;
    bool workers_all_ran = true;
    std::mt19937 chance(5);

    // The storm, once the event loop runs: every hotkey queued on the source's thread at once,
    // a click on the Start/End button whenever the UI thread is free, until the source has
    // delivered them all.
    QTimer clicker;
    QObject::connect(&clicker, &QTimer::timeout, [&] {
        auto* screen = dynamic_cast<ui::MainScreen*>(controller.main_screen.load());
        if (!screen) return;
        screen->toggle_btn->click();
        ++clicks;
        workers_all_ran = workers_all_ran && controller.engine->running_workers() == 5;
        if (!parts->listener.load()->wait_delivered(0ms)) return;
        clicker.stop();
        // Work queued before this marker runs before it: once it runs, the queue is empty.
        post_to_ui([&] {
            drained = true;
            auto* now = dynamic_cast<ui::MainScreen*>(controller.main_screen.load());
            shown = now ? now->toggle_btn->text().toStdString() : "(no screen)";
            expected = controller.state.automation_running.load() ? "End" : "Start";
            delete controller.root.load();
        });
    });
    QTimer::singleShot(0, [&] {
        fakes::FakeKeySource* source = parts->listener.load();
        for (int i = 0; i < HOTKEYS; ++i) queue_chord(*source, chance() % 2 ? "u" : "k");
        clicker.start(0);
    });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    watchdog.start(300'000);

    const auto started = Clock::now();
    controller.run();
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();

    controller.state.shutdown();
    controller.hotkey_manager->stop();
    const auto deadline = Clock::now() + 60s;
    while (controller.engine->running_workers() > 0 && Clock::now() < deadline) std::this_thread::sleep_for(5ms);

    ASSERT_TRUE(drained) << "the storm did not pass within the watchdog's bound";
    EXPECT_EQ(shown, expected);
    EXPECT_TRUE(workers_all_ran) << "a worker ended during the storm";
    EXPECT_EQ(controller.engine->running_workers(), 0);
    EXPECT_EQ(parts->faults.count(), 0u) << parts->faults.report();
    EXPECT_EQ(parts->listener.load()->delivered().size(), 6u * HOTKEYS);
    EXPECT_GT(parts->pointer.moves.load(), 0);
    EXPECT_GT(parts->keys.presses.load(), 0);
    std::printf("%d hotkeys and %d clicks in %.1f s; the screen shows %s\n", HOTKEYS, clicks, seconds, shown.c_str());
}

}  // namespace
