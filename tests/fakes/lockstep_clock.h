#pragma once
// Virtual time shared by several threads, for long runs of the real worker threads. A sleeping
// thread wakes when virtual time reaches the end of its sleep; time moves on to the earliest
// waking once every taking part thread sleeps, so a day of rests costs seconds of real time while
// the threads still interleave as they would in a day. A thread blocked outside the clock (on a
// lock held by a sleeper) would stop time for good: when nothing has moved for a short real
// pause, the sleepers move it on themselves.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

#include "engine/clock.h"

namespace fakes {

class LockstepClock : public engine::Clock {
public:
    // threads: how many threads sleep on this clock.
    explicit LockstepClock(int threads, double start = 1000.0, double wall_start = 1.7e9,
                           std::chrono::milliseconds grace = std::chrono::milliseconds(5));

    double steady_now() override;
    double wall_now() override;
    // Returns once virtual time has reached now + seconds (negative counts as zero).
    void sleep_for(double seconds) override;

    // Called on the sleeping thread at the start of every sleep, with its length.
    void on_sleep(std::function<void(double)> hook);
    // Waits in real time until virtual time reaches t; false when timeout passes first.
    bool wait_until(double t, std::chrono::milliseconds timeout);
    std::uint64_t sleep_count() const;

private:
    struct Sleeper {
        std::condition_variable wake;
    };
    // Moves time to the earliest waking still ahead and wakes the threads it reaches.
    void advance_locked();
    bool sleeper_ready_locked() const;

    mutable std::mutex mutex_;
    const int threads_;
    const std::chrono::milliseconds grace_;
    double now_;
    double wall_offset_;
    std::multimap<double, Sleeper*> sleepers_;
    std::function<void(double)> on_sleep_;
    std::uint64_t sleeps_ = 0;
};

}  // namespace fakes
