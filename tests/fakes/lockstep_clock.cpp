#include "fakes/lockstep_clock.h"

#include <algorithm>
#include <iterator>
#include <thread>

namespace fakes {

LockstepClock::LockstepClock(int threads, double start, double wall_start, std::chrono::milliseconds grace)
    : threads_(threads), grace_(grace), now_(start), wall_offset_(wall_start - start) {}

double LockstepClock::steady_now() {
    std::lock_guard<std::mutex> hold(mutex_);
    return now_;
}

double LockstepClock::wall_now() {
    std::lock_guard<std::mutex> hold(mutex_);
    return now_ + wall_offset_;
}

void LockstepClock::on_sleep(std::function<void(double)> hook) {
    std::lock_guard<std::mutex> hold(mutex_);
    on_sleep_ = std::move(hook);
}

std::uint64_t LockstepClock::sleep_count() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return sleeps_;
}

// Polls: waking a watcher at every step of time would cost more than the steps themselves.
bool LockstepClock::wait_until(double t, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (steady_now() < t) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// A thread whose waking has come but which has not yet left sleep_for still runs: time must not
// pass it by.
bool LockstepClock::sleeper_ready_locked() const { return !sleepers_.empty() && sleepers_.begin()->first <= now_; }

void LockstepClock::advance_locked() {
    auto next = sleepers_.upper_bound(now_);
    if (next == sleepers_.end()) return;
    now_ = next->first;
    for (auto it = sleepers_.begin(); it != sleepers_.end() && it->first <= now_; ++it) it->second->wake.notify_one();
}

void LockstepClock::sleep_for(double seconds) {
    std::function<void(double)> hook;
    {
        std::lock_guard<std::mutex> hold(mutex_);
        hook = on_sleep_;
    }
    if (hook) hook(seconds);

    std::unique_lock<std::mutex> hold(mutex_);
    ++sleeps_;
    const double wake = now_ + std::max(seconds, 0.0);
    Sleeper self;
    const auto entry = sleepers_.emplace(wake, &self);
    while (now_ < wake) {
        const auto asleep = std::distance(sleepers_.upper_bound(now_), sleepers_.end());
        if (!sleeper_ready_locked() && asleep >= threads_) {
            advance_locked();
            continue;
        }
        const double seen = now_;
        if (self.wake.wait_for(hold, grace_) == std::cv_status::timeout && now_ == seen && !sleeper_ready_locked()) {
            // Nothing moved: the threads not sleeping wait for something only time brings.
            advance_locked();
        }
    }
    sleepers_.erase(entry);
}

}  // namespace fakes
