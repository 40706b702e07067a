/*
 * Implements the two test clocks. FakeClock keeps one virtual steady time under a recursive lock,
 * and its wall time is that time plus an offset, so a sleep moves both while jump_wall moves only
 * the wall. sleep_for is the only way virtual time passes: it runs the hook, advances time, then
 * fires the scheduled actions that have come due. ScaledClock stores only its factor and its start
 * readings, and maps elapsed real time onto faster virtual time.
 */
#include "fakes/fake_clock.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace fakes {

double FakeClock::steady_now() {
    std::lock_guard<std::recursive_mutex> hold(mutex_);
    return now_;
}

double FakeClock::wall_now() {
    std::lock_guard<std::recursive_mutex> hold(mutex_);
    return now_ + wall_offset_;
}

void FakeClock::sleep_for(double seconds) {
    // The hook is copied under the lock and called outside it, before time moves, so it sees the
    // clock as it was before this sleep.
    std::function<void(double)> hook;
    {
        std::lock_guard<std::recursive_mutex> hold(mutex_);
        hook = on_sleep_;
    }
    if (hook) hook(seconds);
    std::vector<std::function<void()>> due;
    {
        std::lock_guard<std::recursive_mutex> hold(mutex_);
        // The raw length is recorded, negative included; only the advance is clamped, so time
        // never goes back.
        sleeps_.push_back(seconds);
        now_ += std::max(seconds, 0.0);
        // Actions whose t equals the new time count as due. Example: at 1000, after(0.5) and
        // at(1001) are pending; sleep_for(0.5) fires only the first, and a further sleep_for(0.5)
        // fires the second.
        auto not_due = std::stable_partition(scheduled_.begin(), scheduled_.end(),
                                             [this](const Scheduled& s) { return s.t > now_; });
        // Due actions run in time order; std::sort fixes no order between equal times.
        std::sort(not_due, scheduled_.end(), [](const Scheduled& a, const Scheduled& b) { return a.t < b.t; });
        for (auto it = not_due; it != scheduled_.end(); ++it) due.push_back(std::move(it->fn));
        scheduled_.erase(not_due, scheduled_.end());
    }
    // Actions run outside the lock; one they schedule that is already due waits for the next
    // sleep.
    for (auto& fn : due) fn();
}

void FakeClock::at(double t, std::function<void()> fn) {
    std::lock_guard<std::recursive_mutex> hold(mutex_);
    scheduled_.push_back({t, std::move(fn)});
}

void FakeClock::after(double seconds, std::function<void()> fn) {
    std::lock_guard<std::recursive_mutex> hold(mutex_);
    scheduled_.push_back({now_ + seconds, std::move(fn)});
}

void FakeClock::jump_wall(double seconds) {
    std::lock_guard<std::recursive_mutex> hold(mutex_);
    wall_offset_ += seconds;
}

void FakeClock::on_sleep(std::function<void(double)> hook) {
    std::lock_guard<std::recursive_mutex> hold(mutex_);
    on_sleep_ = std::move(hook);
}

std::vector<double> FakeClock::sleeps() const {
    std::lock_guard<std::recursive_mutex> hold(mutex_);
    return sleeps_;
}

double FakeClock::total_slept() const {
    std::lock_guard<std::recursive_mutex> hold(mutex_);
    double total = 0;
    for (double s : sleeps_) total += std::max(s, 0.0);
    return total;
}

void FakeClock::clear_sleeps() {
    std::lock_guard<std::recursive_mutex> hold(mutex_);
    sleeps_.clear();
}

namespace {
double real_steady() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
double real_wall() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}
}  // namespace

ScaledClock::ScaledClock(double factor) : factor_(factor), steady_origin_(real_steady()), wall_origin_(real_wall()) {}

// Example with factor 1000: 0.002 s of real time after construction reads as 2 s later.
double ScaledClock::steady_now() { return steady_origin_ + (real_steady() - steady_origin_) * factor_; }

double ScaledClock::wall_now() { return wall_origin_ + (real_steady() - steady_origin_) * factor_; }

void ScaledClock::sleep_for(double seconds) {
    if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds / factor_));
}

}  // namespace fakes
