// The pointer's glide on the real X11 device and the real clock: the engine's own glide, with a
// device in between that takes the engine's clock at every step it is sent. Prints the steps per
// second and how late each step came after the 2 ms pause that should separate it from the one
// before (median, 99th percentile and worst), over GLIDES glides of 1 to 3 s.
// Usage: bench_glide [GLIDES]   (DISPLAY names the server)
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/automation_engine.h"
#include "engine/random.h"

namespace {

class TimedPointer : public engine::PointerDevice {
public:
    TimedPointer(engine::PointerDevice& device, engine::Clock& clock) : device_(device), clock_(clock) {}
    engine::Point position() override { return device_.position(); }
    engine::Point screen_size() override { return device_.screen_size(); }
    void move_to(double x, double y) override {
        device_.move_to(x, y);
        times.push_back(clock_.steady_now());
    }
    void click(engine::MouseButton) override {}

    std::vector<double> times;

private:
    engine::PointerDevice& device_;
    engine::Clock& clock_;
};

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(std::ceil(p * values.size())) - 1;
    return values[std::min(index, values.size() - 1)];
}

}  // namespace

int main(int argc, char** argv) {
    const int glides = argc > 1 ? std::atoi(argv[1]) : 20;
    auto device = engine::make_pointer_device();
    engine::Clock& clock = engine::system_clock();
    TimedPointer pointer(*device, clock);
    AutomationState state;
    state.start();
    AutomationEngine engine(EngineParts{state, clock, engine::process_random(), pointer,
                                        engine::keyboard_controller(), engine::wheel(), nullptr, false, "Linux"});
    const engine::Point screen = pointer.screen_size();

    std::vector<double> late;
    double glide_seconds = 0;
    std::size_t steps = 0;
    for (int i = 0; i < glides; ++i) {
        const engine::Point from{screen.x / 5 + (i % 3) * 40, screen.y / 4};
        const engine::Point to{screen.x * 4 / 5 - (i % 5) * 30, screen.y * 3 / 4};
        const double duration = 1.0 + (i % 3);
        pointer.times.clear();
        engine.smooth_mouse_move(from, to, duration, screen.x);
        // The last move places the pointer on the target after the loop; it follows no pause.
        const std::vector<double>& t = pointer.times;
        for (std::size_t k = 1; k + 1 < t.size(); ++k) late.push_back(std::max(0.0, t[k] - t[k - 1] - 0.002));
        if (t.size() > 2) {
            glide_seconds += t[t.size() - 2] - t.front();
            steps += t.size() - 2;
        }
    }
    std::printf("glides=%d steps=%zu steps_per_second=%.0f late_p50_ms=%.3f late_p99_ms=%.3f late_max_ms=%.3f\n", glides,
                steps, steps / glide_seconds, 1000 * percentile(late, 0.5), 1000 * percentile(late, 0.99),
                1000 * percentile(late, 1.0));
    return 0;
}
