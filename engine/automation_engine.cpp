// The engine's thread start, the loop frame all workers share, and the pointer worker: curved,
// eased glides to targets kept away from the screen edges, rests in proportion to the pointer
// intensity, and now and then a click, never where a maximised window keeps its caption buttons.
#include "engine/automation_engine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <stdexcept>

#include <fmt/format.h>

#include "core/logger.h"
#include "engine/window_buttons.h"

namespace {

// Looks the logger up by name on every call instead of holding it in a static.
std::shared_ptr<spdlog::logger> engine_log() { return get_logger("automation_engine"); }

}  // namespace

double weighted_random(engine::Random& rng, ValueRange low_range, ValueRange mid_range, ValueRange high_range,
                       int intensity) {
    // These defaults serve the high level and any unknown value, and the rest of the weight goes
    // to the high range. Example: at medium, a pick of 0.5 is not below 0.2 but is below 0.8, so
    // the middle range is used.
    double low_weight = 0.05, mid_weight = 0.25;
    if (intensity == INTENSITY_LOW) {
        low_weight = 0.7;
        mid_weight = 0.25;
    } else if (intensity == INTENSITY_MEDIUM) {
        low_weight = 0.2;
        mid_weight = 0.6;
    }
    // Each call takes two draws: one chooses the range and one chooses the value within it.
    const double pick = rng.random();
    const ValueRange& chosen = pick < low_weight                ? low_range
                               : pick < low_weight + mid_weight ? mid_range
                                                                : high_range;
    return rng.uniform(chosen.first, chosen.second);
}

double weighted_random(ValueRange low_range, ValueRange mid_range, ValueRange high_range, int intensity) {
    return weighted_random(engine::process_random(), low_range, mid_range, high_range, intensity);
}

AutomationEngine::AutomationEngine(const EngineParts& parts)
    : state(parts.state),
      app_switcher(parts.app_switcher),
      clock(parts.clock),
      rng(parts.rng),
      mouse(parts.mouse),
      keyboard_controller(parts.keyboard_controller),
      wheel(parts.wheel),
      is_windows(parts.is_windows),
      platform_name(parts.platform_name) {
    engine_log()->info("AutomationEngine initialized");
}

void AutomationEngine::start_all() {
    struct Worker {
        const char* name;
        void (AutomationEngine::*body)();
    };
    // The names appear only in run_guarded's error message. The member pointers let one lambda
    // shape start every worker.
    static constexpr Worker workers[] = {
        {"_mouse_automation", &AutomationEngine::mouse_automation},
        {"_keyboard_typing", &AutomationEngine::keyboard_typing},
        {"_tab_switching", &AutomationEngine::tab_switching},
        {"_app_switching", &AutomationEngine::app_switching},
        {"_scroll_automation", &AutomationEngine::scroll_automation},
    };
    for (const Worker& worker : workers) {
        // The count is raised before the thread exists, so the decrement in run_guarded can never
        // come before its increment.
        running_workers_.fetch_add(1);
        std::thread thread([this, worker] { run_guarded(worker.name, worker.body); });
        // The id is read before detach, because a detached thread object no longer carries its
        // thread's id.
        threads.push_back(thread.get_id());
        thread.detach();
    }
    engine_log()->info("Started " + std::to_string(threads.size()) + " automation threads");
}

engine::KeyGroup AutomationEngine::worker_key_group(const std::atomic<bool>& own_switch) {
    // The gate captures own_switch by reference, so that flag must outlive the key group. All
    // three flags are read live on each check.
    return engine::KeyGroup(keyboard_controller, clock, [this, &own_switch] {
        return state.application_active.load() && state.automation_running.load() && own_switch.load();
    });
}

void AutomationEngine::run_guarded(const char* worker_name, void (AutomationEngine::*worker)()) {
    try {
        (this->*worker)();
    } catch (const std::exception& error) {
        // The message goes straight to standard error and is flushed at once. The worker's stop
        // line is never written.
        std::fprintf(stderr, "Exception in thread %s: %s\n", worker_name, error.what());
        std::fflush(stderr);
    } catch (...) {
        std::fprintf(stderr, "Exception in thread %s: unknown error\n", worker_name);
        std::fflush(stderr);
    }
    // This line is reached after a normal return and after either catch, so the count drops for
    // every worker that leaves.
    running_workers_.fetch_sub(1);
}

void AutomationEngine::run_worker_frame(const std::atomic<bool>& own_switch, double idle_pause,
                                        const std::string& start_line, const std::string& stop_line,
                                        const std::function<void()>& pass) {
    engine_log()->info(start_line);
    // The gate is read again on every turn. A pass already under way is not interrupted from here,
    // and the idle sleep keeps a switched-off worker from spinning.
    while (state.application_active.load()) {
        if (!state.automation_running.load() || !own_switch.load()) {
            clock.sleep_for(idle_pause);
            continue;
        }
        pass();
    }
    engine_log()->info(stop_line);
}

// ---- Pointer worker ----

namespace {

// A width below 10 or no height is a failed query: targets would leave the screen and the glide
// would divide by zero.
bool usable_screen(engine::Point screen) { return screen.x >= 10 && screen.y >= 1; }

}  // namespace

void AutomationEngine::mouse_automation() {
    // This query sits outside the loop, so a throw or an unusable size ends the worker through
    // run_guarded.
    const engine::Point first = mouse.screen_size();
    // A failed query before the first pass ends the worker here, as any other device error does.
    if (!usable_screen(first))
        throw std::runtime_error(fmt::format("screen size query failed ({}x{})", first.x, first.y));
    engine::Point screen = first;
    run_worker_frame(state.enable_mouse_movement, 0.1,
                     fmt::format("Mouse automation thread started (screen: {}x{})", first.x, first.y),
                     "Mouse automation thread stopped", [&] {
                         // screen carries over between passes, so a failed query keeps the last
                         // good size.
                         screen = current_screen_size(screen);
                         mouse_pass(screen.x, screen.y);
                     });
}

engine::Point AutomationEngine::current_screen_size(engine::Point last) {
    engine::Point now{0, 0};
    std::string failure;
    try {
        now = mouse.screen_size();
    } catch (const std::exception& error) {
        failure = error.what();
    }
    // Example: a reply of 5x800 fails usable_screen, and a thrown query sets failure. Either way
    // the pass keeps last.
    if (failure.empty() && usable_screen(now)) {
        if (now != last)
            engine_log()->debug(fmt::format("Screen size changed: {}x{} -> {}x{}", last.x, last.y, now.x, now.y));
        return now;
    }
    // When nothing was thrown, the failure text is the unusable size itself.
    if (failure.empty()) failure = fmt::format("{}x{}", now.x, now.y);
    engine_log()->debug(
        fmt::format("Screen size query failed ({}); the pass keeps {}x{}", failure, last.x, last.y));
    return last;
}

void AutomationEngine::mouse_pass(int screen_width, int screen_height) {
    // About 65% of passes are short hops of 3 to 25% of the width, and the rest are 25 to 70%.
    // Example: width 1920 with dist_pct 0.1 gives max_distance 192.
    const double dist_pct = rng.random() < 0.65 ? rng.uniform(0.03, 0.25) : rng.uniform(0.25, 0.7);
    const int max_distance = static_cast<int>(screen_width * dist_pct);

    const engine::Point current_pos = mouse.position();
    const engine::Point next_pos = biased_mouse_movement(current_pos, max_distance, screen_width, screen_height);
    const double actual_dist = std::hypot(static_cast<double>(next_pos.x) - current_pos.x,
                                          static_cast<double>(next_pos.y) - current_pos.y);

    const double rand_val = rng.random();
    double speed_swps;
    // Speeds are in screen widths per second: 55% fall in 0.15 to 0.35, 42% in 0.03 to 0.12, and
    // 3% in 0.4 to 0.75.
    if (rand_val < 0.55)
        speed_swps = rng.uniform(0.15, 0.35);
    else if (rand_val < 0.97)
        speed_swps = rng.uniform(0.03, 0.12);
    else
        speed_swps = rng.uniform(0.4, 0.75);
    const double speed_pps = speed_swps * screen_width;
    // Example: 400 px at 0.2 × 1920 = 384 px/s takes about 1.04 s. The max with 1.0 keeps the
    // divisor away from zero, and the result is held within 0.3 to 10 s.
    const double move_duration = std::clamp(actual_dist / std::max(speed_pps, 1.0), 0.3, 10.0);

    engine_log()->debug(fmt::format("Mouse move: ({}, {}) -> ({}, {}) ({:.0f}px, {:.2f}s)", current_pos.x,
                                    current_pos.y, next_pos.x, next_pos.y, actual_dist, move_duration));

    smooth_mouse_move(current_pos, next_pos, move_duration, screen_width);

    // The clamp keeps 1/target finite and the pause positive.
    const double target_activity = std::clamp(get_target_activity_level(), 0.01, 0.99);
    // The pause is sized so that the glide is the target share of glide plus pause. Example:
    // target 0.25 with a 1 s glide needs 3 s; after the 0.9 to 1.3 jitter, the pause is held
    // within 0.5 to 90 s.
    const double required_pause = move_duration * (1.0 / target_activity - 1.0);
    const double pause = std::clamp(required_pause * rng.uniform(0.9, 1.3), 0.5, 90.0);
    clock.sleep_for(pause);

    mouse_click_step(screen_width, screen_height);
}

void AutomationEngine::mouse_click_step(int screen_width, int screen_height) {
    // The gate is checked again because it may have changed during the glide and the pause.
    // enable_clicks is consulted only here.
    if (!state.application_active.load() || !state.automation_running.load() ||
        !state.enable_mouse_movement.load() || !state.enable_clicks.load())
        return;
    const double click_prob = weighted_random(rng, {0.1, 0.3}, {0.3, 0.5}, {0.5, 0.7}, state.click_intensity.load());
    // Example: with click_prob 0.4, a draw of 0.3 clicks and a draw of 0.6 skips.
    if (rng.random() >= click_prob) return;
    const bool left = rng.random() < 0.95;
    // Every draw is taken first, so a skipped click leaves the draws of later passes as they were.
    const engine::Point at = mouse.position();
    if (engine::in_window_buttons_band(platform_name, at, screen_width, screen_height)) {
        engine_log()->debug(fmt::format("Mouse click skipped: ({}, {}) is where a maximised window keeps its buttons",
                                        at.x, at.y));
        return;
    }
    mouse.click(left ? engine::MouseButton::Left : engine::MouseButton::Right);
    engine_log()->debug(left ? "Mouse click: left" : "Mouse click: right");
}

engine::Point AutomationEngine::biased_mouse_movement(engine::Point current_pos, int max_distance, int screen_width,
                                                       int screen_height) {
    // The coordinates are widened so that position plus step cannot overflow int before the clamp.
    const long long x = current_pos.x;
    const long long y = current_pos.y;
    // Targets stay 10 px clear of the right edge and in the top 95% of the height. Example: on
    // 1920x1080, x stays in 0..1910 and y in 0..1026.
    const long long min_x = 0, max_x = static_cast<long long>(screen_width) - 10;
    const long long min_y = 0, max_y = static_cast<long long>(screen_height * 0.95);
    const double edge_threshold_x = screen_width * 0.05;
    const double edge_threshold_y = screen_height * 0.05;

    bool bias_x_positive = rng.random() > 0.5;
    bool bias_y_positive = rng.random() > 0.5;

    // Within 5% of an edge, a 90% chance turns that axis inward. Example: x = 50 on a 1920 width
    // lies under the 96 px threshold. The coin draws above are taken whatever the position.
    if (x < edge_threshold_x) {
        if (rng.random() < 0.9) bias_x_positive = true;
    } else if (x > screen_width - edge_threshold_x) {
        if (rng.random() < 0.9) bias_x_positive = false;
    }
    if (y < edge_threshold_y) {
        if (rng.random() < 0.9) bias_y_positive = true;
    } else if (y > screen_height - edge_threshold_y) {
        if (rng.random() < 0.9) bias_y_positive = false;
    }

    const long long next_x = std::min(std::max(min_x, x + weighted_random_step(max_distance, bias_x_positive)), max_x);
    const long long next_y = std::min(std::max(min_y, y + weighted_random_step(max_distance, bias_y_positive)), max_y);
    return {static_cast<int>(next_x), static_cast<int>(next_y)};
}

int AutomationEngine::weighted_random_step(int max_distance, bool bias_positive) {
    // Example: max_distance 192 gives a step between 76 and 192, since 76.8 truncates to 76.
    const int base_step = rng.randint(static_cast<int>(max_distance * 0.4), max_distance);
    return bias_positive ? base_step : -base_step;
}

void AutomationEngine::smooth_mouse_move(engine::Point start, engine::Point end, double duration, int screen_width) {
    struct Real {
        double x, y;
    };
    auto cubic_bezier_curve = [](Real p0, Real p1, Real p2, Real p3, double t) {
        const double u = 1.0 - t;
        // These are the cubic Bézier weights: at t = 0 the point is p0, and at t = 1 it is p3.
        const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
        return Real{a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y};
    };

    const double vec_x = static_cast<double>(end.x) - start.x;
    const double vec_y = static_cast<double>(end.y) - start.y;
    const double dist = std::hypot(vec_x, vec_y);
    // Hops under 5 px jump straight to end. The negated test also catches a NaN duration. Past
    // this check dist is at least 5, so norm below is never zero.
    if (dist < 5 || !(duration > 0)) {
        mouse.move_to(end.x, end.y);
        return;
    }

    // Scale is taken against a 1920 px width, so narrower screens bend more. Example: at 960 wide,
    // curviness ranges from 0.2 to 1.2.
    const double screen_scale_factor = screen_width / 1920.0;
    const double curviness = rng.uniform(0.1, 0.6) / screen_scale_factor;
    const double direction = rng.random() > 0.5 ? 1.0 : -1.0;
    const double mid_x = (static_cast<double>(start.x) + end.x) / 2.0;
    const double mid_y = (static_cast<double>(start.y) + end.y) / 2.0;
    const double perp_x = -vec_y, perp_y = vec_x;
    const double norm = std::hypot(perp_x, perp_y);
    // The offset is the unit perpendicular times half of dist × curviness. Example: dist 400 with
    // curviness 0.3 moves the control points 60 px off the straight line.
    const double offset_x = (perp_x / norm) * (dist * curviness * 0.5) * direction;
    const double offset_y = (perp_y / norm) * (dist * curviness * 0.5) * direction;
    const double noise_scale = dist * 0.1 / screen_scale_factor;

    double control_x1 = mid_x + offset_x + rng.uniform(-noise_scale, noise_scale);
    double control_y1 = mid_y + offset_y + rng.uniform(-noise_scale, noise_scale);
    double control_x2 = mid_x + offset_x + rng.uniform(-noise_scale, noise_scale);
    double control_y2 = mid_y + offset_y + rng.uniform(-noise_scale, noise_scale);
    // In 30% of glides the second control point moves to the other side of the line, which gives
    // an S-shaped path.
    if (rng.random() < 0.3) {
        control_x2 = mid_x - offset_x + rng.uniform(-noise_scale, noise_scale);
        control_y2 = mid_y - offset_y + rng.uniform(-noise_scale, noise_scale);
    }

    const Real p0{static_cast<double>(start.x), static_cast<double>(start.y)};
    const Real p1{control_x1, control_y1}, p2{control_x2, control_y2};
    const Real p3{static_cast<double>(end.x), static_cast<double>(end.y)};

    const double start_time = clock.steady_now();
    // A stop or the application ending cuts the glide short. The pointer's own switch is not read
    // here.
    while (state.automation_running.load() && state.application_active.load()) {
        const double elapsed = clock.steady_now() - start_time;
        if (elapsed > duration) break;
        const double t = elapsed / duration;
        // Smoothstep easing starts and ends slowly: t = 0.25 maps to 0.15625, and t = 0.5 stays
        // 0.5.
        const double ease_t = t * t * (3 - 2 * t);
        const Real point = cubic_bezier_curve(p0, p1, p2, p3, ease_t);
        mouse.move_to(point.x, point.y);
        clock.sleep_for(0.002);
    }
    // This final move lands exactly on end, whether the loop ran out of time or stopped early.
    mouse.move_to(end.x, end.y);
}

double AutomationEngine::get_target_activity_level() {
    const int level = state.mouse_intensity.load();
    // Each level draws a target share of active time, and any other level uses the high range of
    // 0.3 to 0.45.
    if (level == INTENSITY_LOW) return rng.uniform(0.05, 0.18);
    if (level == INTENSITY_MEDIUM) return rng.uniform(0.18, 0.3);
    return rng.uniform(0.3, 0.45);
}
