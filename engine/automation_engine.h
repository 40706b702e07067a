#pragma once
// The engine that runs the five worker threads (pointer, typing, tab, application, scroll) over
// the shared AutomationState. Every part it touches (clock, chance, devices, switcher) is handed
// in, so a test drives one pass of a worker on one thread against fakes; the production
// constructor takes the process-wide real parts.
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/app_switcher.h"
#include "engine/automation_state.h"
#include "engine/clock.h"
#include "engine/key_group.h"
#include "engine/keyboard_controller.h"
#include "engine/random.h"
#include "platform/input_devices.h"

// A (lower, upper) pair of numbers for weighted_random.
using ValueRange = std::pair<double, double>;

// Picks the low, middle or high range with the weights of the intensity level (0: 0.7/0.25/0.05,
// 1: 0.2/0.6/0.2, any other value: 0.05/0.25/0.7), then a uniform real from that range.
double weighted_random(engine::Random& rng, ValueRange low_range, ValueRange mid_range,
                       ValueRange high_range, int intensity);
// The same on the process-wide generator.
double weighted_random(ValueRange low_range, ValueRange mid_range, ValueRange high_range, int intensity);

// Everything an engine works with, so tests can put fakes in place of the real parts.
struct EngineParts {
    AutomationState& state;
    engine::Clock& clock;
    engine::Random& rng;
    engine::PointerDevice& mouse;
    engine::KeyboardController& keyboard_controller;
    engine::WheelDevice& wheel;
    AppSwitcher* app_switcher = nullptr;
    bool is_windows = false;
    std::string platform_name;
};

class AutomationEngine {
public:
    // The process-wide real parts and the platform's application switcher.
    explicit AutomationEngine(AutomationState& state);
    explicit AutomationEngine(const EngineParts& parts);

    AutomationEngine(const AutomationEngine&) = delete;
    AutomationEngine& operator=(const AutomationEngine&) = delete;

    // Starts the five workers on detached threads, in the order pointer, typing, tab,
    // application, scroll. Called once per run.
    void start_all();

    // Workers still inside their thread (they leave after a shutdown or an error).
    int running_workers() const { return running_workers_.load(); }

    // The loop all five workers share: start line; while the application is active, sleep the
    // idle pause unless the simulation runs and the worker's own switch is on, else one pass;
    // then the stop line.
    void run_worker_frame(const std::atomic<bool>& own_switch, double idle_pause,
                          const std::string& start_line, const std::string& stop_line,
                          const std::function<void()>& pass);

    // ---- Worker bodies, each run on its own thread by start_all. ----
    void mouse_automation();
    void keyboard_typing();
    void tab_switching();
    void app_switching();
    void scroll_automation();

    // ---- The pointer worker's steps; public so one step can be driven on its own. ----
    // The screen size for the next pass, read afresh so that targets and the caption-button
    // corner follow a display that changed while the worker runs; a failed query keeps last.
    engine::Point current_screen_size(engine::Point last);
    // One pass after the gate: target, glide, pause, click step.
    void mouse_pass(int screen_width, int screen_height);
    // The click after the pause, when the gate and enable_clicks still hold; a click drawn where a
    // maximised window keeps its caption buttons (on this screen) is skipped.
    void mouse_click_step(int screen_width, int screen_height);
    engine::Point biased_mouse_movement(engine::Point current_pos, int max_distance, int screen_width,
                                         int screen_height);
    int weighted_random_step(int max_distance, bool bias_positive = true);
    // Glides the pointer from start to end within duration seconds; ends with the pointer on end.
    void smooth_mouse_move(engine::Point start, engine::Point end, double duration, int screen_width);

    // ---- Typing, tab, application and scroll helpers ----
    // (declared here by the code of those workers: keyboard_typing.cpp, switching.cpp, scrolling.cpp)

    // One typing session after the gate: bursts of characters with pauses until its planned
    // end, then its end line and the rest of 10 to 20 s.
    void typing_session();
    // Presses and releases one key as one group under the keyboard controller's lock, once the
    // user holds no Ctrl, Alt or logo key. Returns false, having typed nothing, when the typing
    // was stopped or switched off while it waited for those keys to go up.
    bool type_key(const engine::Key& key);
    // One Ctrl+Tab and the rest after it; nothing, when a stop comes while the chord waits for
    // the user's Ctrl, Alt or logo key to go up.
    void tab_switch_pass();
    // One application switch (or the modifier+Tab shortcut when the switcher lists nothing) and
    // what follows it: the rest, or the 5 s retry wait after a failed switch. The shortcut waits
    // as the tab switch's chord does, and a stop during that wait ends the pass.
    void app_switch_pass(engine::NamedKey modifier_key);
    // One scroll: amount, direction and duration drawn, the scroll, and the rest after it.
    void scroll_pass();
    // Scrolls amount units (positive up, negative down) over about duration seconds; returns
    // early when the simulation stops or the application ends.
    void smooth_scroll(int amount, double duration);

    // ---- end of typing, tab, application and scroll helpers ----

    AutomationState& state;
    // Ids of the started worker threads, in start order (the threads themselves are detached).
    std::vector<std::thread::id> threads;
    AppSwitcher* app_switcher;

    engine::Clock& clock;
    engine::Random& rng;
    engine::PointerDevice& mouse;
    engine::KeyboardController& keyboard_controller;
    engine::WheelDevice& wheel;
    bool is_windows;
    std::string platform_name;

private:
    double get_target_activity_level();
    // The Windows way: a stream of small wheel deltas adding up to amount notches.
    void windows_smooth_scroll(int amount, double duration);
    // One wheel event of delta units (120 is one notch).
    void win_send_scroll(int delta);

    // Runs one worker on the calling thread; an error ends that worker alone with a message on
    // standard error and no stop line.
    void run_guarded(const char* worker_name, void (AutomationEngine::*worker)());

    // A key group of the worker behind own_switch: it opens once the user holds no Ctrl, Alt or
    // logo key, and gives up unopened when a stop or own_switch comes while it waits.
    engine::KeyGroup worker_key_group(const std::atomic<bool>& own_switch);

    std::atomic<int> running_workers_{0};
};

namespace engine {

// The process-wide pointer and keyboard controllers and wheel, created on first use and never
// freed (worker threads may still use them while the process ends).
PointerDevice& mouse();
KeyboardController& keyboard_controller();
WheelDevice& wheel();

// Lets the process end only between key groups and with the user's key map whole: the exit path
// takes the keyboard lock first, then puts back the key codes the keyboard borrowed.
void install_exit_quiesce();

}  // namespace engine
