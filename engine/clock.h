#pragma once
// Time as the workers see it. Production uses the system clocks and plain sleeps; tests use a
// virtual clock (tests/fakes) so long rests cost no real time.
namespace engine {

class Clock {
public:
    virtual ~Clock() = default;
    // Monotonic seconds, for measuring intervals.
    virtual double steady_now() = 0;
    // Wall-clock seconds since the epoch (what a session length is measured by).
    virtual double wall_now() = 0;
    // A plain, uninterrupted sleep.
    virtual void sleep_for(double seconds) = 0;
};

// The process-wide real clock (never freed).
Clock& system_clock();

}  // namespace engine
