#pragma once
// An engine on fakes for the typing, switching and scroll worker tests: a virtual clock, a
// chosen generator, recording keys and wheel, a scripted switcher and a log capture.
#include <memory>
#include <string>
#include <vector>

#include "engine/automation_engine.h"
#include "fakes/fake_app_switcher.h"
#include "fakes/fake_clock.h"
#include "fakes/fake_devices.h"
#include "fakes/fake_random.h"
#include "fakes/log_capture.h"

namespace workers_test {

struct Rig {
    explicit Rig(std::unique_ptr<engine::Random> random = std::make_unique<fakes::SeededRandom>(7),
                 bool is_windows = false, AppSwitcher* switcher_override = nullptr)
        : rng(std::move(random)),
          engine(EngineParts{state, clock, *rng, pointer, controller, wheel,
                             switcher_override ? switcher_override : &switcher, is_windows, "Linux"}) {
        state.automation_running = true;
    }

    std::vector<std::string> lines() const { return log.messages(); }

    fakes::LogCapture log{"automation_engine"};
    AutomationState state;
    fakes::FakeClock clock;
    std::unique_ptr<engine::Random> rng;
    fakes::RecordingPointer pointer{{1920, 1080}, {960, 540}, &clock};
    fakes::RecordingKeyboard keys{&clock};
    engine::KeyboardController controller{keys};
    fakes::RecordingWheel wheel{&clock};
    fakes::FakeAppSwitcher switcher;
    AutomationEngine engine;
};

inline std::unique_ptr<engine::Random> seeded(std::uint64_t seed) { return std::make_unique<fakes::SeededRandom>(seed); }

inline bool is_named(const engine::Key& key, engine::NamedKey named) {
    const auto* n = std::get_if<engine::NamedKey>(&key);
    return n != nullptr && *n == named;
}

// "down Ctrl", "up Tab", "down a": one event as text, for comparing sequences.
inline std::string describe(const fakes::KeyEvent& e) {
    std::string key;
    if (const auto* n = std::get_if<engine::NamedKey>(&e.key)) {
        static const char* const names[] = {"Backspace", "Tab", "Ctrl", "Alt", "Command"};
        key = names[static_cast<int>(*n)];
    } else {
        key = std::string(1, static_cast<char>(std::get<char32_t>(e.key)));
    }
    return std::string(e.down ? "down " : "up ") + key;
}

inline std::vector<std::string> describe(const std::vector<fakes::KeyEvent>& events) {
    std::vector<std::string> out;
    for (const auto& e : events) out.push_back(describe(e));
    return out;
}

}  // namespace workers_test
