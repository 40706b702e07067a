#pragma once
// Clocks for tests. FakeClock keeps virtual time: a sleep advances it at once and records its
// length, and actions scheduled with at() run on the sleeping thread when virtual time reaches
// them (a stop in the middle of a glide, a switch turned off during a rest). ScaledClock sleeps
// for real, shortened by a factor, for tests that run real threads.
#include <functional>
#include <mutex>
#include <vector>

#include "engine/clock.h"

namespace fakes {

class FakeClock : public engine::Clock {
public:
    explicit FakeClock(double start = 1000.0, double wall_start = 1.7e9) : now_(start), wall_offset_(wall_start - start) {}

    double steady_now() override;
    double wall_now() override;
    // Advances virtual time by seconds (negative counts as zero), then runs every due action.
    void sleep_for(double seconds) override;

    // Runs fn on the sleeping thread once virtual time reaches t (absolute, in steady seconds).
    void at(double t, std::function<void()> fn);
    // The same, after the given seconds from now.
    void after(double seconds, std::function<void()> fn);
    // Moves the wall clock alone (a system clock set forward or back).
    void jump_wall(double seconds);
    // Called at the start of every sleep with its length (e.g. to check which locks are held).
    void on_sleep(std::function<void(double)> hook);

    std::vector<double> sleeps() const;
    double total_slept() const;
    void clear_sleeps();

private:
    struct Scheduled {
        double t;
        std::function<void()> fn;
    };
    mutable std::recursive_mutex mutex_;
    double now_;
    double wall_offset_;
    std::vector<double> sleeps_;
    std::vector<Scheduled> scheduled_;
    std::function<void(double)> on_sleep_;
};

class ScaledClock : public engine::Clock {
public:
    // Every sleep lasts seconds / factor of real time; the clocks advance factor times faster.
    explicit ScaledClock(double factor = 1000.0);
    double steady_now() override;
    double wall_now() override;
    void sleep_for(double seconds) override;

private:
    double factor_;
    double steady_origin_;
    double wall_origin_;
};

}  // namespace fakes
