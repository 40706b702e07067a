#pragma once
// Scripted key sources. FakeKeySource delivers queued presses and releases on a thread of its own
// (detached, like the real listeners), and its stop() from another thread waits for that thread
// as the X11 listener's does, so a stop from inside a callback or a deadlock shows up as it would
// for real. FakeHotkeyRegistry records the registered combinations and fires them on the
// caller's thread.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/key_source.h"

namespace fakes {

class FakeKeySource : public KeySource {
public:
    FakeKeySource();
    ~FakeKeySource() override;

    void start(Callback on_press, Callback on_release) override;
    void stop() override;

    // Queue events for the source's thread.
    void press(const KeyStroke& key);
    void release(const KeyStroke& key);
    // Waits until every queued event is delivered (or dropped by a stop) and no callback runs.
    // False when that takes longer than timeout (by default a bound only a hang reaches).
    bool wait_delivered(std::chrono::milliseconds timeout = std::chrono::seconds(30));

    int start_calls() const;
    int stop_calls() const;
    // Delivered events, e.g. "press 'u'", "release Control".
    std::vector<std::string> delivered() const;

    // Failures to act out: start() or stop() throws std::runtime_error with this text.
    std::optional<std::string> start_error;
    std::optional<std::string> stop_error;
    // Runs inside every stop() call, before it returns or throws (to journal the call).
    std::function<void()> on_stop;

private:
    struct Channel;
    std::shared_ptr<Channel> channel_;
};

class FakeHotkeyRegistry : public HotkeyRegistry {
public:
    void add_hotkey(const std::string& combination, std::function<void()> callback) override;
    void unhook_all_hotkeys() override;

    // Runs the callbacks registered for combination, as a press of it would.
    void fire(const std::string& combination);
    // Registered combinations, in order.
    std::vector<std::string> combinations() const;
    int unhook_calls() const;

    // add_hotkey's call with this index (0-based) throws std::invalid_argument.
    std::optional<int> fail_add_at;
    std::optional<std::string> unhook_error;
    std::function<void()> on_unhook;

private:
    mutable std::mutex mutex_;
    int add_calls_ = 0;
    int unhook_calls_ = 0;
    std::vector<std::pair<std::string, std::function<void()>>> entries_;
};

std::string describe(const KeyStroke& key);

}  // namespace fakes
