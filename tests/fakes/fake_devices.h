#pragma once
// Recording input devices for tests: each records what the engine sent (with the clock's time
// and the sending thread), can be told to fail, and is safe to use from several threads.
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/clock.h"
#include "platform/input_devices.h"

namespace fakes {

struct PointerEvent {
    enum class Kind { Move, Click };
    Kind kind = Kind::Move;
    double x = 0, y = 0;  // the coordinates asked for (Move)
    engine::MouseButton button = engine::MouseButton::Left;  // (Click)
    double t = 0;  // the clock's steady time, 0 without a clock
};

class RecordingPointer : public engine::PointerDevice {
public:
    explicit RecordingPointer(engine::Point screen = {1920, 1080}, engine::Point position = {960, 540},
                              engine::Clock* clock = nullptr);

    engine::Point position() override;
    engine::Point screen_size() override;
    // Records the coordinates as given; the pointer then stands on them with fractions dropped.
    void move_to(double x, double y) override;
    void click(engine::MouseButton button) override;

    // The user moves the pointer.
    void set_position(engine::Point p);
    void set_screen(engine::Point size);
    // From now on screen_size() answers with what read returns (or throws); nullptr goes back to
    // the stored size. read runs outside the device's lock, so it may call the device.
    void on_screen_size(std::function<engine::Point()> read);
    // From now on every operation throws std::runtime_error(message); nullopt heals it.
    void fail(std::optional<std::string> message);

    std::vector<PointerEvent> events() const;
    std::vector<PointerEvent> moves() const;
    std::vector<PointerEvent> clicks() const;
    std::size_t event_count() const { return count_.load(); }
    void clear();

private:
    void check_failure() const;
    engine::Clock* clock_;
    mutable std::mutex mutex_;
    engine::Point screen_;
    std::function<engine::Point()> screen_read_;
    engine::Point position_;
    std::optional<std::string> failure_;
    std::vector<PointerEvent> events_;
    std::atomic<std::size_t> count_{0};
};

struct KeyEvent {
    engine::Key key;
    bool down = true;
    std::thread::id thread;
    double t = 0;
};

class RecordingKeyboard : public engine::KeyboardDevice {
public:
    explicit RecordingKeyboard(engine::Clock* clock = nullptr) : clock_(clock) {}

    void press(const engine::Key& key) override;
    void release(const engine::Key& key) override;
    // The scripted key state: the modifiers last given to set_user_modifiers (none at first).
    engine::HeldModifiers foreign_modifiers() override;

    // The user holds these modifier keys from now on.
    void set_user_modifiers(engine::HeldModifiers held);

    // Every event takes this much real time (widens race windows in threaded tests).
    void set_delay(std::chrono::microseconds delay) { delay_us_ = delay.count(); }
    void fail(std::optional<std::string> message);

    std::vector<KeyEvent> events() const;
    std::size_t event_count() const { return count_.load(); }
    // What the keys typed: characters as UTF-8, Backspace as "\b", Tab as "\t", Ctrl/Alt/Command
    // as "<Ctrl>" and so on (presses only).
    std::string typed() const;
    void clear();

private:
    void record(const engine::Key& key, bool down);
    engine::Clock* clock_;
    std::atomic<long long> delay_us_{0};
    mutable std::mutex mutex_;
    std::optional<std::string> failure_;
    std::vector<KeyEvent> events_;
    std::atomic<std::size_t> count_{0};
    engine::HeldModifiers user_modifiers_;
};

struct WheelEvent {
    enum class Kind { Steps, Delta };
    Kind kind = Kind::Steps;
    int value = 0;
    double t = 0;
};

class RecordingWheel : public engine::WheelDevice {
public:
    explicit RecordingWheel(engine::Clock* clock = nullptr) : clock_(clock) {}

    void scroll_steps(int steps) override;
    void send_wheel_delta(int delta) override;
    void fail(std::optional<std::string> message);

    std::vector<WheelEvent> events() const;
    std::size_t event_count() const { return count_.load(); }
    // Sum of whole steps, and sum of deltas.
    long long total_steps() const;
    long long total_delta() const;
    void clear();

private:
    void record(WheelEvent::Kind kind, int value);
    engine::Clock* clock_;
    mutable std::mutex mutex_;
    std::optional<std::string> failure_;
    std::vector<WheelEvent> events_;
    std::atomic<std::size_t> count_{0};
};

}  // namespace fakes
