// The hotkey manager on scripted key sources: which key sequences fire which action, the order of
// the emergency stop, the choice of back end, stopping (also from a source's own thread), and the
// way out of the process that waits for a keyboard group in progress.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/hotkey_manager.h"
#include "core/logger.h"
#include "core/process_exit.h"
#include "engine/automation_state.h"
#include "engine/keyboard_controller.h"
#include "fakes/fake_devices.h"
#include "fakes/fake_key_source.h"
#include "fakes/journal.h"
#include "fakes/log_capture.h"

namespace {

using fakes::FakeHotkeyRegistry;
using fakes::FakeKeySource;
using fakes::Journal;
using fakes::LogCapture;
using namespace std::chrono_literals;

// Thrown by the test's exit function: the process would have ended here.
struct ExitRequested {
    int code;
};

const char* const TEST_LOGGER = "hotkeys_test";

// A line in the captured log that marks a moment of the test (a source stopped, a callback ran).
void mark(const std::string& what) { get_logger(TEST_LOGGER)->info("[" + what + "]"); }

enum class RegistryMode { Works, Unavailable, FailsAtSecondCombination };

// What the manager gets from the system, all under the test's control.
struct TestSystem {
    bool windows = false;
    RegistryMode registry_mode = RegistryMode::Works;
    std::optional<std::string> listener_start_error;
    std::optional<std::string> listener_stop_error;
    std::optional<std::string> registry_unhook_error;

    FakeKeySource* listener = nullptr;
    FakeHotkeyRegistry* registry = nullptr;
    int registry_loads = 0;
    int listeners_made = 0;
    std::atomic<int> exit_calls{0};
    std::atomic<int> exit_code{-1};

    HotkeyManager::Parts parts() {
        HotkeyManager::Parts parts;
        parts.is_windows = [this] { return windows; };
        parts.load_registry = [this]() -> std::unique_ptr<HotkeyRegistry> {
            ++registry_loads;
            if (registry_mode == RegistryMode::Unavailable) throw HotkeyRegistryUnavailable("hook refused");
            auto made = std::make_unique<FakeHotkeyRegistry>();
            if (registry_mode == RegistryMode::FailsAtSecondCombination) made->fail_add_at = 1;
            made->unhook_error = registry_unhook_error;
            made->on_unhook = [] { mark("registry unhooked"); };
            registry = made.get();
            return made;
        };
        parts.make_listener = [this]() -> std::unique_ptr<KeySource> {
            ++listeners_made;
            auto made = std::make_unique<FakeKeySource>();
            made->start_error = listener_start_error;
            made->stop_error = listener_stop_error;
            made->on_stop = [] { mark("listener stopped"); };
            listener = made.get();
            return made;
        };
        parts.exit_process = [this](int code) {
            mark("exit " + std::to_string(code));
            exit_code = code;
            ++exit_calls;
            throw ExitRequested{code};
        };
        return parts;
    }
};

std::unique_ptr<HotkeyManager> make_manager(AutomationState& state, TestSystem& system, Journal& journal) {
    return std::make_unique<HotkeyManager>(
        state, [&journal] { journal.add("start"); }, [&journal] { journal.add("stop"); },
        [&journal] { journal.add("emergency"); }, system.parts());
}

struct Step {
    bool down;
    KeyStroke key;
};
Step press(KeyStroke key) { return {true, std::move(key)}; }
Step release(KeyStroke key) { return {false, std::move(key)}; }
KeyStroke ch(const std::string& text) { return KeyStroke::of_character(text); }
const KeyStroke CTRL = KeyStroke::control();
const KeyStroke SHIFT = KeyStroke::shift();
const KeyStroke NAMED = KeyStroke::named();

TEST(HotkeyListener, KeySequencesFireTheirActions) {
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<std::string> actions;
    };
    const std::vector<Case> cases = {
        {"ctrl shift u", {press(CTRL), press(SHIFT), press(ch("u"))}, {"start"}},
        {"upper-case U", {press(CTRL), press(SHIFT), press(ch("U"))}, {"start"}},
        {"shift before ctrl", {press(SHIFT), press(CTRL), press(ch("u"))}, {"start"}},
        {"ctrl alone", {press(CTRL), press(ch("u"))}, {}},
        {"shift alone", {press(SHIFT), press(ch("u"))}, {}},
        {"u before the modifiers", {press(ch("u")), press(CTRL), press(SHIFT)}, {}},
        {"u again after the modifiers",
         {press(ch("u")), press(CTRL), press(SHIFT), release(ch("u")), press(ch("u"))},
         {"start"}},
        {"ctrl released", {press(CTRL), press(SHIFT), release(CTRL), press(ch("u"))}, {}},
        {"shift released", {press(CTRL), press(SHIFT), release(SHIFT), press(ch("u"))}, {}},
        {"ctrl pressed again", {press(CTRL), press(SHIFT), release(CTRL), press(CTRL), press(ch("u"))}, {"start"}},
        {"release of u fires nothing", {press(CTRL), press(SHIFT), release(ch("u"))}, {}},
        {"other key released keeps modifiers",
         {press(CTRL), press(SHIFT), press(NAMED), release(NAMED), release(ch("x")), press(ch("u"))},
         {"start"}},
        {"k", {press(CTRL), press(SHIFT), press(ch("k"))}, {"stop"}},
        {"upper-case K", {press(CTRL), press(SHIFT), press(ch("K"))}, {"stop"}},
        {"0", {press(CTRL), press(SHIFT), press(ch("0"))}, {"emergency"}},
        {"shifted 0 is not the emergency stop", {press(CTRL), press(SHIFT), press(ch(")"))}, {}},
        {"named key", {press(CTRL), press(SHIFT), press(NAMED)}, {}},
        {"repeat fires again", {press(CTRL), press(SHIFT), press(ch("u")), press(ch("u"))}, {"start", "start"}},
        {"empty character", {press(CTRL), press(SHIFT), press(ch(""))}, {}},
        {"other character", {press(CTRL), press(SHIFT), press(ch("x"))}, {}},
        {"longer text", {press(CTRL), press(SHIFT), press(ch("uk"))}, {}},
        {"start then stop", {press(CTRL), press(SHIFT), press(ch("u")), press(ch("k"))}, {"start", "stop"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AutomationState state;
        TestSystem system;
        Journal journal;
        auto manager = make_manager(state, system, journal);
        manager->start();
        ASSERT_NE(system.listener, nullptr);
        for (const auto& step : c.steps) {
            if (step.down)
                system.listener->press(step.key);
            else
                system.listener->release(step.key);
        }
        ASSERT_TRUE(system.listener->wait_delivered());
        EXPECT_EQ(journal.entries(), c.actions);
        const bool emergency = !c.actions.empty() && c.actions.back() == "emergency";
        EXPECT_EQ(system.exit_calls.load(), emergency ? 1 : 0);
    }
}

// A start while running and a stop while idle act in full again: the state's line, the callback.
TEST(HotkeyHandlers, StartAndStopLogChangeTheStateThenCallBack) {
    struct Case {
        const char* key;
        bool running_before;
        std::vector<std::string> lines;
        bool running_after;
    };
    const std::vector<std::string> start_lines = {"Hotkey triggered: Ctrl+Shift+U (Start)", "Automation started",
                                                  "[on_start]"};
    const std::vector<std::string> stop_lines = {"Hotkey triggered: Ctrl+Shift+K (Stop)", "Automation stopped",
                                                 "[on_stop]"};
    const std::vector<Case> cases = {
        {"u", false, start_lines, true},
        {"u", true, start_lines, true},
        {"k", true, stop_lines, false},
        {"k", false, stop_lines, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + (c.running_before ? " while running" : " while idle"));
        AutomationState state;
        state.automation_running = c.running_before;
        TestSystem system;
        HotkeyManager manager(
            state, [] { mark("on_start"); }, [] { mark("on_stop"); }, [] { mark("on_emergency"); }, system.parts());
        manager.start();
        LogCapture log({"hotkey_manager", "automation_engine", TEST_LOGGER});
        system.listener->press(CTRL);
        system.listener->press(SHIFT);
        system.listener->press(ch(c.key));
        ASSERT_TRUE(system.listener->wait_delivered());
        EXPECT_EQ(log.messages(), c.lines);
        EXPECT_EQ(state.automation_running.load(), c.running_after);
        EXPECT_TRUE(state.application_active.load());
        ASSERT_FALSE(log.lines().empty());
        EXPECT_EQ(log.lines()[0].level, spdlog::level::info);
    }
}

// An error raised by a controller callback on a source's thread is logged; the source and the
// manager go on, so the next combination still acts.
TEST(HotkeyHandlers, AnErrorInACallbackIsLoggedAndTheNextCombinationStillActs) {
    for (const bool windows : {false, true}) {
        SCOPED_TRACE(windows ? "keyboard" : "listener");
        AutomationState state;
        TestSystem system;
        system.windows = windows;
        Journal journal;
        HotkeyManager manager(
            state, [] { throw std::runtime_error("no window yet"); }, [&journal] { journal.add("stop"); }, {},
            system.parts());
        manager.start();
        LogCapture log("hotkey_manager");
        if (windows) {
            system.registry->fire("ctrl+shift+u");
            system.registry->fire("ctrl+shift+k");
        } else {
            for (const auto& key : {CTRL, SHIFT, ch("u"), ch("k")}) system.listener->press(key);
            ASSERT_TRUE(system.listener->wait_delivered());
        }
        const auto errors = log.messages(spdlog::level::err);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("no window yet"), std::string::npos) << errors[0];
        EXPECT_EQ(journal.entries(), std::vector<std::string>{"stop"});
        EXPECT_FALSE(state.automation_running.load());
    }
}

TEST(HotkeyHandlers, HandlersWorkWithoutCallbacks) {
    AutomationState state;
    TestSystem system;
    HotkeyManager manager(state, {}, {}, {}, system.parts());
    manager.handle_start();
    EXPECT_TRUE(state.automation_running.load());
    manager.handle_stop();
    EXPECT_FALSE(state.automation_running.load());
    EXPECT_THROW(manager.handle_emergency(), ExitRequested);
    EXPECT_FALSE(state.application_active.load());
}

TEST(HotkeyEmergency, LogsShutsDownStopsCallsBackThenExitsLast) {
    struct Case {
        const char* name;
        bool windows;
        const char* source_marker;
        const char* stop_line;
        // The emergency callback fails with this text: the process still ends, with status 0.
        std::optional<std::string> callback_error;
    };
    const std::vector<Case> cases = {
        {"listener", false, "[listener stopped]", "Hotkey listener stopped (listener)", {}},
        {"keyboard", true, "[registry unhooked]", "Hotkey listener stopped (keyboard)", {}},
        {"callback fails", false, "[listener stopped]", "Hotkey listener stopped (listener)", "window gone"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AutomationState state;
        state.start();
        TestSystem system;
        system.windows = c.windows;
        bool active_at_callback = true;
        bool running_at_callback = true;
        HotkeyManager manager(state, {}, {}, [&] {
            active_at_callback = state.application_active.load();
            running_at_callback = state.automation_running.load();
            mark("on_emergency");
            if (c.callback_error) throw std::runtime_error(*c.callback_error);
        }, system.parts());
        manager.start();
        LogCapture log({"hotkey_manager", "automation_engine", TEST_LOGGER});
        if (c.windows) {
            EXPECT_THROW(manager.handle_emergency(), ExitRequested);
        } else {
            manager.on_press(CTRL);
            manager.on_press(SHIFT);
            EXPECT_THROW(manager.on_press(ch("0")), ExitRequested);
        }
        std::vector<std::string> expected = {
            "Hotkey triggered: Ctrl+Shift+0 (Emergency Shutdown)",
            "Emergency shutdown initiated - force quitting application",
            "Automation shutdown - application marked inactive",
            c.source_marker,
            c.stop_line,
            "[on_emergency]",
        };
        if (c.callback_error) expected.push_back("Error in hotkey emergency callback: " + *c.callback_error);
        expected.push_back("[exit 0]");
        EXPECT_EQ(log.messages(), expected);
        const auto lines = log.lines();
        ASSERT_EQ(lines.size(), expected.size());
        EXPECT_EQ(lines[0].level, spdlog::level::warn);
        EXPECT_EQ(lines[1].level, spdlog::level::critical);
        EXPECT_EQ(lines[2].level, spdlog::level::warn);
        EXPECT_EQ(lines[4].level, spdlog::level::info);
        if (c.callback_error) {
            EXPECT_EQ(lines[6].level, spdlog::level::err);
        }
        EXPECT_FALSE(active_at_callback);
        EXPECT_FALSE(running_at_callback);
        EXPECT_EQ(system.exit_calls.load(), 1);
        EXPECT_EQ(system.exit_code.load(), 0);
    }
}

TEST(HotkeyBackends, ChoiceByPlatformAndFailure) {
    const std::string listener_line = "Hotkey listener started via listener (Ctrl+Shift+U/K/0)";
    const std::string keyboard_line = "Hotkey listener started via keyboard (Ctrl+Shift+U/K/0)";
    struct Case {
        const char* name;
        bool windows;
        RegistryMode registry;
        std::optional<std::string> listener_error;
        // Expected outcome.
        const char* escaping_error;  // nullptr: start() returns
        std::string backend;
        std::vector<std::string> info_lines;
        std::vector<std::string> warning_parts;  // texts the one WARNING line holds
        bool listener_running;
        std::vector<std::string> registered;
    };
    const std::vector<Case> cases = {
        {"not windows", false, RegistryMode::Works, {}, nullptr, "listener", {listener_line}, {}, true, {}},
        {"windows, registry works", true, RegistryMode::Works, {}, nullptr, "keyboard", {keyboard_line}, {}, false,
         {"ctrl+shift+u", "ctrl+shift+k", "ctrl+shift+0"}},
        {"windows, registry unavailable", true, RegistryMode::Unavailable, {}, nullptr, "listener",
         {listener_line}, {"hook refused", "listener"}, true, {}},
        {"windows, registration fails", true, RegistryMode::FailsAtSecondCombination, {}, nullptr, "listener",
         {listener_line}, {"cannot register ctrl+shift+k", "listener"}, true, {}},
        {"listener cannot start", false, RegistryMode::Works, "no display", "no display", "listener", {}, {}, false,
         {}},
        {"windows, neither starts", true, RegistryMode::Unavailable, "no hook either", "no hook either",
         "listener", {}, {"hook refused"}, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log("hotkey_manager");
        AutomationState state;
        TestSystem system;
        system.windows = c.windows;
        system.registry_mode = c.registry;
        system.listener_start_error = c.listener_error;
        Journal journal;
        auto manager = make_manager(state, system, journal);
        if (c.escaping_error) {
            try {
                manager->start();
                ADD_FAILURE() << "start() returned";
            } catch (const std::runtime_error& e) {
                EXPECT_EQ(std::string(e.what()), c.escaping_error);
            }
        } else {
            manager->start();
        }
        EXPECT_EQ(manager->backend(), c.backend);
        EXPECT_EQ(system.registry_loads, c.windows ? 1 : 0);
        std::vector<std::string> expected_info = {"HotkeyManager initialized"};
        expected_info.insert(expected_info.end(), c.info_lines.begin(), c.info_lines.end());
        EXPECT_EQ(log.messages(spdlog::level::info), expected_info);
        const auto warnings = log.messages(spdlog::level::warn);
        ASSERT_EQ(warnings.size(), c.warning_parts.empty() ? 0u : 1u);
        for (const auto& part : c.warning_parts) {
            EXPECT_NE(warnings[0].find(part), std::string::npos) << warnings[0] << " lacks " << part;
        }
        const bool registry_served = c.backend == "keyboard";
        EXPECT_EQ(system.listeners_made, registry_served ? 0 : 1);
        EXPECT_EQ(manager->listener != nullptr, !registry_served);
        if (c.listener_running) {
            EXPECT_EQ(system.listener->start_calls(), 1);
        }
        if (system.registry) {
            EXPECT_EQ(manager->keyboard(), system.registry);
            EXPECT_EQ(system.registry->combinations(), c.registered);
        }
    }
}

TEST(HotkeyBackends, RegistryCombinationsCallTheirHandlers) {
    AutomationState state;
    TestSystem system;
    system.windows = true;
    Journal journal;
    auto manager = make_manager(state, system, journal);
    manager->start();
    ASSERT_NE(system.registry, nullptr);
    system.registry->fire("ctrl+shift+u");
    EXPECT_TRUE(state.automation_running.load());
    system.registry->fire("ctrl+shift+k");
    EXPECT_FALSE(state.automation_running.load());
    system.registry->fire("ctrl+shift+0");
    EXPECT_EQ(journal.entries(), (std::vector<std::string>{"start", "stop", "emergency"}));
    EXPECT_EQ(system.exit_calls.load(), 1);
    EXPECT_FALSE(state.application_active.load());
}

TEST(HotkeyStop, RepeatsItsLinesAndLogsErrors) {
    struct Case {
        const char* name;
        bool windows;
        RegistryMode registry;
        std::optional<std::string> listener_stop_error;
        std::optional<std::string> unhook_error;
        std::vector<std::string> lines_per_stop;
        int unhook_calls_per_stop;
    };
    const std::vector<Case> cases = {
        {"listener", false, RegistryMode::Works, {}, {}, {"Hotkey listener stopped (listener)"}, 0},
        {"keyboard", true, RegistryMode::Works, {}, {}, {"Hotkey listener stopped (keyboard)"}, 1},
        {"listener fails to stop", false, RegistryMode::Works, "socket gone", {},
         {"Error stopping hotkey listener: socket gone"}, 0},
        {"registry fails to unhook", true, RegistryMode::Works, {}, "hook gone",
         {"Error stopping keyboard hotkey listener: hook gone"}, 1},
        // The registry that failed while registering is left alone; only the listener stops.
        {"after a failed registration", true, RegistryMode::FailsAtSecondCombination, {}, {},
         {"Hotkey listener stopped (listener)"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AutomationState state;
        TestSystem system;
        system.windows = c.windows;
        system.registry_mode = c.registry;
        system.listener_stop_error = c.listener_stop_error;
        system.registry_unhook_error = c.unhook_error;
        Journal journal;
        auto manager = make_manager(state, system, journal);
        manager->start();
        const int unhooks_before = system.registry ? system.registry->unhook_calls() : 0;
        LogCapture log("hotkey_manager");
        manager->stop();
        manager->stop();
        std::vector<std::string> expected = c.lines_per_stop;
        expected.insert(expected.end(), c.lines_per_stop.begin(), c.lines_per_stop.end());
        EXPECT_EQ(log.messages(), expected);
        if (system.registry) {
            EXPECT_EQ(system.registry->unhook_calls() - unhooks_before, 2 * c.unhook_calls_per_stop);
        }
        if (system.listener) {
            EXPECT_EQ(system.listener->stop_calls(), 2);
        }
    }
}

TEST(HotkeyStop, FromInsideTheListenersOwnCallbackReturns) {
    AutomationState state;
    TestSystem system;
    HotkeyManager* self = nullptr;
    std::atomic<bool> stop_returned{false};
    HotkeyManager manager(
        state,
        [&] {
            self->stop();
            stop_returned = true;
        },
        {}, {}, system.parts());
    self = &manager;
    manager.start();
    system.listener->press(CTRL);
    system.listener->press(SHIFT);
    system.listener->press(ch("u"));
    ASSERT_TRUE(system.listener->wait_delivered()) << "stop() from inside the callback did not return";
    EXPECT_TRUE(stop_returned.load());
    system.listener->press(ch("k"));
    ASSERT_TRUE(system.listener->wait_delivered());
    EXPECT_EQ(system.listener->delivered(),
              (std::vector<std::string>{"press Control", "press Shift", "press 'u'"}));
    EXPECT_TRUE(state.automation_running.load());
}

// A listener's stop from another thread waits for the listener's thread. That thread may be in a
// callback on its own way into stop() (the emergency stop): the two stops must not wait on each
// other.
TEST(HotkeyStop, FromAnotherThreadWhileTheListenersThreadStopsToo) {
    AutomationState state;
    TestSystem system;
    std::promise<void> in_callback;
    std::promise<void> other_inside_stop;
    std::shared_future<void> other_inside = other_inside_stop.get_future().share();
    HotkeyManager* self = nullptr;
    // Left behind, not destroyed, should the two stops block each other.
    auto* manager = new HotkeyManager(
        state,
        [&] {
            in_callback.set_value();
            other_inside.wait();
            self->stop();
        },
        {}, {}, system.parts());
    self = manager;
    manager->start();
    std::atomic<bool> signalled{false};
    system.listener->on_stop = [&] {
        if (!signalled.exchange(true)) other_inside_stop.set_value();
    };
    system.listener->press(CTRL);
    system.listener->press(SHIFT);
    system.listener->press(ch("u"));
    in_callback.get_future().wait();

    auto other = std::async(std::launch::async, [manager] { manager->stop(); });
    if (other.wait_for(30s) != std::future_status::ready) {
        ADD_FAILURE() << "the stop from another thread and the stop on the listener's thread wait on each other";
        std::_Exit(1);  // both threads are blocked for good
    }
    EXPECT_EQ(system.listener->stop_calls(), 2);
    delete manager;
}

TEST(HotkeyStop, EmergencyOnTheListenersThreadReachesTheExit) {
    AutomationState state;
    TestSystem system;
    Journal journal;
    auto manager = make_manager(state, system, journal);
    manager->start();
    system.listener->press(CTRL);
    system.listener->press(SHIFT);
    system.listener->press(ch("0"));
    system.listener->press(ch("u"));
    ASSERT_TRUE(system.listener->wait_delivered()) << "the emergency stop deadlocked on the listener's thread";
    EXPECT_EQ(system.exit_calls.load(), 1);
    EXPECT_EQ(system.listener->stop_calls(), 1);
    EXPECT_EQ(journal.entries(), std::vector<std::string>{"emergency"});
    EXPECT_FALSE(state.application_active.load());
}

// The real way out: the emergency stop ends the process through terminate_process, which first
// takes the keyboard group lock, so a key group in progress (a chord with a modifier down) ends
// before the process does; a group that never ends delays the exit only up to the bound.
class HotkeyExitDeathTest : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

[[noreturn]] void emergency_with_keyboard_group_held(std::chrono::milliseconds hold,
                                                     std::chrono::milliseconds bound) {
    static fakes::RecordingKeyboard device;
    static engine::KeyboardController controller(device);
    set_exit_quiesce([bound] { controller.quiesce(bound); });
    std::promise<void> held;
    std::thread([&held, hold] {
        auto group = controller.group();
        held.set_value();
        std::this_thread::sleep_for(hold);
        std::fputs("group finished\n", stderr);
        std::fflush(stderr);
    }).detach();
    held.get_future().wait();

    AutomationState state;
    TestSystem system;
    HotkeyManager::Parts parts = system.parts();
    parts.exit_process = HotkeyManager::Parts::production().exit_process;
    HotkeyManager manager(state, {}, {}, {}, std::move(parts));
    manager.start();
    manager.on_press(CTRL);
    manager.on_press(SHIFT);
    manager.on_press(ch("0"));
    std::fputs("emergency stop returned\n", stderr);
    std::abort();
}

TEST_F(HotkeyExitDeathTest, ExitWaitsForTheKeyboardGroupInProgress) {
    EXPECT_EXIT(emergency_with_keyboard_group_held(300ms, 5000ms), ::testing::ExitedWithCode(0), "group finished");
}

TEST_F(HotkeyExitDeathTest, ExitAfterTheBoundWhenTheGroupNeverEnds) {
    const auto began = std::chrono::steady_clock::now();
    EXPECT_EXIT(emergency_with_keyboard_group_held(std::chrono::hours(1), 300ms), ::testing::ExitedWithCode(0), "");
    const auto took = std::chrono::steady_clock::now() - began;
    EXPECT_GE(took, 300ms);
    EXPECT_LT(took, 30s);
}

}  // namespace
