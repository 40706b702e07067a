/*
 * Implements the recording devices. Each device guards its log, state and failure message with one
 * mutex, and keeps an atomic event count that clear() resets along with the log. Every recorded
 * operation reads the clock before taking the lock, so the clock is never called while a device's
 * lock is held. A device with a failure message throws before recording. The helpers turn pointer
 * coordinates into whole pixels and key events into text.
 */
#include "fakes/fake_devices.h"

#include <cmath>
#include <stdexcept>
#include <utility>

namespace fakes {

namespace {

// Encodes one code point as UTF-8 in one to four bytes. Example: U+00E9 is below 0x800, giving
// 0xC3 then 0xA9.
std::string utf8(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

std::string named(engine::NamedKey key) {
    switch (key) {
        case engine::NamedKey::Backspace: return "\b";
        case engine::NamedKey::Tab: return "\t";
        case engine::NamedKey::Ctrl: return "<Ctrl>";
        case engine::NamedKey::Alt: return "<Alt>";
        case engine::NamedKey::Command: return "<Command>";
    }
    return "<?>";
}

// Drops the fraction toward zero, clamps values beyond the int range to its ends, and returns
// fallback for NaN or infinity. Example: 10.7 gives 10, -3.2 gives -3, 1e12 gives 2147483647.
int truncated(double v, int fallback) {
    if (!std::isfinite(v)) return fallback;
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int>(v);
}

}  // namespace

// ---- RecordingPointer ----

RecordingPointer::RecordingPointer(engine::Point screen, engine::Point position, engine::Clock* clock)
    : clock_(clock), screen_(screen), position_(position) {}

// Callers already hold mutex_.
void RecordingPointer::check_failure() const {
    if (failure_) throw std::runtime_error(*failure_);
}

engine::Point RecordingPointer::position() {
    std::lock_guard<std::mutex> hold(mutex_);
    check_failure();
    return position_;
}

engine::Point RecordingPointer::screen_size() {
    std::function<engine::Point()> read;
    {
        std::lock_guard<std::mutex> hold(mutex_);
        check_failure();
        // The failure check comes first, so a failing device throws before any installed reader
        // runs.
        if (!screen_read_) return screen_;
        read = screen_read_;
    }
    return read();
}

void RecordingPointer::move_to(double x, double y) {
    const double t = clock_ ? clock_->steady_now() : 0.0;
    std::lock_guard<std::mutex> hold(mutex_);
    check_failure();
    PointerEvent e;
    e.kind = PointerEvent::Kind::Move;
    e.x = x;
    e.y = y;
    e.t = t;
    events_.push_back(e);
    // The event keeps the exact request while position_ gets the truncated value; a coordinate
    // that is not finite leaves that axis where it was.
    position_ = {truncated(x, position_.x), truncated(y, position_.y)};
    ++count_;
}

void RecordingPointer::click(engine::MouseButton button) {
    const double t = clock_ ? clock_->steady_now() : 0.0;
    std::lock_guard<std::mutex> hold(mutex_);
    check_failure();
    PointerEvent e;
    e.kind = PointerEvent::Kind::Click;
    // A click carries no coordinates of its own: it is logged at the pointer's current position.
    e.x = position_.x;
    e.y = position_.y;
    e.button = button;
    e.t = t;
    events_.push_back(e);
    ++count_;
}

// set_position and set_screen skip the failure check, so a test can still move the user's pointer
// while the device fails.
void RecordingPointer::set_position(engine::Point p) {
    std::lock_guard<std::mutex> hold(mutex_);
    position_ = p;
}

void RecordingPointer::set_screen(engine::Point size) {
    std::lock_guard<std::mutex> hold(mutex_);
    screen_ = size;
}

void RecordingPointer::on_screen_size(std::function<engine::Point()> read) {
    std::lock_guard<std::mutex> hold(mutex_);
    screen_read_ = std::move(read);
}

void RecordingPointer::fail(std::optional<std::string> message) {
    std::lock_guard<std::mutex> hold(mutex_);
    failure_ = std::move(message);
}

std::vector<PointerEvent> RecordingPointer::events() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return events_;
}

std::vector<PointerEvent> RecordingPointer::moves() const {
    std::lock_guard<std::mutex> hold(mutex_);
    std::vector<PointerEvent> out;
    for (const auto& e : events_)
        if (e.kind == PointerEvent::Kind::Move) out.push_back(e);
    return out;
}

std::vector<PointerEvent> RecordingPointer::clicks() const {
    std::lock_guard<std::mutex> hold(mutex_);
    std::vector<PointerEvent> out;
    for (const auto& e : events_)
        if (e.kind == PointerEvent::Kind::Click) out.push_back(e);
    return out;
}

void RecordingPointer::clear() {
    std::lock_guard<std::mutex> hold(mutex_);
    events_.clear();
    count_ = 0;
}

// ---- RecordingKeyboard ----

void RecordingKeyboard::record(const engine::Key& key, bool down) {
    const double t = clock_ ? clock_->steady_now() : 0.0;
    {
        std::lock_guard<std::mutex> hold(mutex_);
        // The failure check and the append take the lock separately, so the delay runs unlocked
        // and other threads may record meanwhile. t is read before the delay, so it gives the time
        // of the call rather than of the append.
        if (failure_) throw std::runtime_error(*failure_);
    }
    if (const long long us = delay_us_.load(); us > 0) std::this_thread::sleep_for(std::chrono::microseconds(us));
    std::lock_guard<std::mutex> hold(mutex_);
    events_.push_back({key, down, std::this_thread::get_id(), t});
    ++count_;
}

void RecordingKeyboard::press(const engine::Key& key) { record(key, true); }
void RecordingKeyboard::release(const engine::Key& key) { record(key, false); }

engine::HeldModifiers RecordingKeyboard::foreign_modifiers() {
    std::lock_guard<std::mutex> hold(mutex_);
    return user_modifiers_;
}

void RecordingKeyboard::set_user_modifiers(engine::HeldModifiers held) {
    std::lock_guard<std::mutex> hold(mutex_);
    user_modifiers_ = held;
}

void RecordingKeyboard::fail(std::optional<std::string> message) {
    std::lock_guard<std::mutex> hold(mutex_);
    failure_ = std::move(message);
}

std::vector<KeyEvent> RecordingKeyboard::events() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return events_;
}

std::string RecordingKeyboard::typed() const {
    std::lock_guard<std::mutex> hold(mutex_);
    std::string out;
    for (const auto& e : events_) {
        if (!e.down) continue;
        // Only presses add text; a release is skipped.
        if (const auto* c = std::get_if<char32_t>(&e.key))
            out += utf8(*c);
        else
            out += named(std::get<engine::NamedKey>(e.key));
    }
    return out;
}

void RecordingKeyboard::clear() {
    std::lock_guard<std::mutex> hold(mutex_);
    events_.clear();
    count_ = 0;
}

// ---- RecordingWheel ----

void RecordingWheel::record(WheelEvent::Kind kind, int value) {
    const double t = clock_ ? clock_->steady_now() : 0.0;
    std::lock_guard<std::mutex> hold(mutex_);
    if (failure_) throw std::runtime_error(*failure_);
    events_.push_back({kind, value, t});
    ++count_;
}

void RecordingWheel::scroll_steps(int steps) { record(WheelEvent::Kind::Steps, steps); }
void RecordingWheel::send_wheel_delta(int delta) { record(WheelEvent::Kind::Delta, delta); }

void RecordingWheel::fail(std::optional<std::string> message) {
    std::lock_guard<std::mutex> hold(mutex_);
    failure_ = std::move(message);
}

std::vector<WheelEvent> RecordingWheel::events() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return events_;
}

// Steps and Delta events are summed apart, into long long, so many large int values cannot
// overflow the sum.
long long RecordingWheel::total_steps() const {
    std::lock_guard<std::mutex> hold(mutex_);
    long long total = 0;
    for (const auto& e : events_)
        if (e.kind == WheelEvent::Kind::Steps) total += e.value;
    return total;
}

long long RecordingWheel::total_delta() const {
    std::lock_guard<std::mutex> hold(mutex_);
    long long total = 0;
    for (const auto& e : events_)
        if (e.kind == WheelEvent::Kind::Delta) total += e.value;
    return total;
}

void RecordingWheel::clear() {
    std::lock_guard<std::mutex> hold(mutex_);
    events_.clear();
    count_ = 0;
}

}  // namespace fakes
