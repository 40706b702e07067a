// The real clock: the system's monotonic and wall clocks, and the platform's precise sleep.
#include "engine/clock.h"

#include <chrono>

#include "platform/system.h"

namespace engine {
namespace {

class SystemClock final : public Clock {
public:
    double steady_now() override {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
    double wall_now() override {
        return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    }
    void sleep_for(double seconds) override {
        if (seconds > 0) platform::precise_sleep(seconds);
    }
};

}  // namespace

Clock& system_clock() {
    static Clock* clock = new SystemClock();
    return *clock;
}

}  // namespace engine
