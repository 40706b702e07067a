// The process ends while the application chord holds Alt down: the exit path waits for the chord,
// so Alt goes up before the process is gone and no key stays held on the server.
#include <gtest/gtest.h>  // before Xlib, whose None and Bool macros clash with it

#include <X11/extensions/XTest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/process_exit.h"
#include "engine/automation_engine.h"
#include "fakes/fake_app_switcher.h"
#include "fakes/fake_devices.h"
#include "fakes/fake_random.h"
#include "x11/raw_input.h"

namespace {

using engine::NamedKey;

// Real sleeps; the first one (the wait inside the chord, Alt down) is announced first.
class AnnouncingClock : public engine::Clock {
public:
    double steady_now() override { return seconds(std::chrono::steady_clock::now().time_since_epoch()); }
    double wall_now() override { return seconds(std::chrono::system_clock::now().time_since_epoch()); }
    void sleep_for(double s) override {
        in_chord = true;
        std::this_thread::sleep_for(std::chrono::duration<double>(s));
    }
    std::atomic<bool> in_chord{false};

private:
    template <class D>
    static double seconds(D d) {
        return std::chrono::duration<double>(d).count();
    }
};

// In the child: the program's exit path with the keyboard's own wait, a worker in the middle of
// the application chord, and the process told to end right then.
[[noreturn]] void end_during_the_chord() {
    engine::install_exit_quiesce();
    static AutomationState state;
    static AnnouncingClock clock;
    static fakes::SeededRandom rng(1);
    static fakes::RecordingPointer pointer;
    static fakes::RecordingWheel wheel;
    static fakes::FakeAppSwitcher switcher(NamedKey::Alt);  // lists nothing: the Alt+Tab chord
    static AutomationEngine engine(
        EngineParts{state, clock, rng, pointer, engine::keyboard_controller(), wheel, &switcher, false, "Linux"});
    state.automation_running = true;
    std::thread([] { engine.app_switch_pass(NamedKey::Alt); }).detach();
    while (!clock.in_chord) std::this_thread::sleep_for(std::chrono::microseconds(200));
    terminate_process(0);
}

TEST(X11ExitDuringAChord, TheProcessEndsOnlyAfterAltWentUp) {
    testx11::RawInput raw;
    ASSERT_TRUE(raw.ready()) << "no X display with XInput 2";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) end_during_the_chord();
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);

    // Everything the child sent is on the server by now.
    const auto seen = raw.at_least(4);
    const auto down = testx11::keys_down(raw.display());
    if (!down.empty()) {
        // Put the server right for the tests that follow.
        for (int code = 8; code < 256; ++code) XTestFakeKeyEvent(raw.display(), code, False, CurrentTime);
        XSync(raw.display(), False);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"press Alt_L", "press Tab", "release Tab", "release Alt_L"}));
    EXPECT_TRUE(down.empty()) << "held after the exit: " << testing::PrintToString(down);
}

}  // namespace
