/*
 * Implements a key source that delivers scripted key events on a thread of its own, and a hotkey
 * registry that fires callbacks on demand. The source keeps its state in a Channel shared with a
 * detached delivery thread, so that thread can outlive the source. press and release queue events;
 * the thread takes them one at a time and calls the matching callback with the lock released. stop
 * ends the thread and, when called from another thread, waits until it has finished.
 */
#include "fakes/fake_key_source.h"

#include <deque>
#include <stdexcept>
#include <thread>

namespace fakes {

std::string describe(const KeyStroke& key) {
    switch (key.kind) {
        case KeyStroke::Kind::Control: return "Control";
        case KeyStroke::Kind::Shift: return "Shift";
        case KeyStroke::Kind::Named: return "Named";
        case KeyStroke::Kind::Character: return "'" + key.character + "'";
    }
    return "?";
}

// stopped is never cleared and running stays true after stop, so a second start always throws
// "already running".
struct FakeKeySource::Channel {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::pair<bool, KeyStroke>> queue;
    bool running = false;
    bool stopped = false;
    bool delivering = false;
    bool ended = false;
    std::thread::id thread_id;
    int start_calls = 0;
    int stop_calls = 0;
    std::vector<std::string> delivered;
    Callback on_press;
    Callback on_release;

    void run() {
        std::unique_lock<std::mutex> lock(mutex);
        thread_id = std::this_thread::get_id();
        for (;;) {
            // Once stopped, the thread exits without delivering anything more, and ended tells a
            // waiting stop() that no callback will run again.
            changed.wait(lock, [this] { return stopped || !queue.empty(); });
            if (stopped) {
                ended = true;
                changed.notify_all();
                return;
            }
            // Each event is logged before its callback runs, and delivering stays true until the
            // callback returns, so wait_delivered does not report done while a callback is in
            // flight.
            auto [down, key] = queue.front();
            queue.pop_front();
            delivered.push_back(std::string(down ? "press " : "release ") + describe(key));
            delivering = true;
            // The lock is released for the callback so it can press, release or stop the source
            // without deadlock; any exception it throws is dropped and delivery goes on.
            lock.unlock();
            try {
                (down ? on_press : on_release)(key);
            } catch (...) {
            }
            lock.lock();
            delivering = false;
            changed.notify_all();
        }
    }
};

FakeKeySource::FakeKeySource() : channel_(std::make_shared<Channel>()) {}

// Does not wait for the thread: it marks the channel stopped, and the thread, holding its own
// share of the channel, exits on its next wakeup.
FakeKeySource::~FakeKeySource() {
    std::lock_guard<std::mutex> lock(channel_->mutex);
    channel_->stopped = true;
    channel_->queue.clear();
    channel_->changed.notify_all();
}

void FakeKeySource::start(Callback on_press, Callback on_release) {
    {
        std::lock_guard<std::mutex> lock(channel_->mutex);
        // The call is counted even when it throws; start_error is checked before the
        // already-running check.
        ++channel_->start_calls;
        if (start_error) throw std::runtime_error(*start_error);
        if (channel_->running) throw std::runtime_error("already running");
        channel_->running = true;
        channel_->on_press = std::move(on_press);
        channel_->on_release = std::move(on_release);
    }
    // run records its thread id under the lock before it takes any event.
    std::thread([channel = channel_] { channel->run(); }).detach();
}

void FakeKeySource::stop() {
    {
        std::lock_guard<std::mutex> lock(channel_->mutex);
        ++channel_->stop_calls;
        channel_->stopped = true;
        channel_->queue.clear();
        channel_->changed.notify_all();
    }
    // on_stop and stop_error act after the source is already stopped, so a stop that throws still
    // leaves it stopped.
    if (on_stop) on_stop();
    if (stop_error) throw std::runtime_error(*stop_error);
    // As the real listeners may: from another thread, returns once the source's thread is done.
    std::unique_lock<std::mutex> lock(channel_->mutex);
    // A stop made from inside a callback runs on the source's own thread, so it skips the wait,
    // which could never end there; a source never started has no thread to wait for.
    if (channel_->running && channel_->thread_id != std::this_thread::get_id()) {
        channel_->changed.wait(lock, [this] { return channel_->ended; });
    }
}

void FakeKeySource::press(const KeyStroke& key) {
    std::lock_guard<std::mutex> lock(channel_->mutex);
    // Events sent after stop are dropped.
    if (channel_->stopped) return;
    channel_->queue.emplace_back(true, key);
    channel_->changed.notify_all();
}

void FakeKeySource::release(const KeyStroke& key) {
    std::lock_guard<std::mutex> lock(channel_->mutex);
    if (channel_->stopped) return;
    channel_->queue.emplace_back(false, key);
    channel_->changed.notify_all();
}

bool FakeKeySource::wait_delivered(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(channel_->mutex);
    // True once every queued event has been delivered and no callback is running; false when the
    // timeout passes first.
    return channel_->changed.wait_for(lock, timeout,
                                      [this] { return channel_->queue.empty() && !channel_->delivering; });
}

int FakeKeySource::start_calls() const {
    std::lock_guard<std::mutex> lock(channel_->mutex);
    return channel_->start_calls;
}

int FakeKeySource::stop_calls() const {
    std::lock_guard<std::mutex> lock(channel_->mutex);
    return channel_->stop_calls;
}

std::vector<std::string> FakeKeySource::delivered() const {
    std::lock_guard<std::mutex> lock(channel_->mutex);
    return channel_->delivered;
}

void FakeHotkeyRegistry::add_hotkey(const std::string& combination, std::function<void()> callback) {
    std::lock_guard<std::mutex> lock(mutex_);
    // add_calls_ advances only while fail_add_at is set, because && skips the increment otherwise.
    // Example: with fail_add_at = 1 set from the start, the first add registers, the second
    // throws, the third registers.
    if (fail_add_at && *fail_add_at == add_calls_++) {
        throw std::invalid_argument("cannot register " + combination);
    }
    entries_.emplace_back(combination, std::move(callback));
}

void FakeHotkeyRegistry::unhook_all_hotkeys() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++unhook_calls_;
        entries_.clear();
    }
    // on_unhook and unhook_error act after the entries are already cleared.
    if (on_unhook) on_unhook();
    if (unhook_error) throw std::runtime_error(*unhook_error);
}

void FakeHotkeyRegistry::fire(const std::string& combination) {
    // Matching is by exact string. Callbacks are copied and run outside the lock, so they may add
    // or unhook hotkeys, and each registration of a repeated combination fires, in registration
    // order.
    std::vector<std::function<void()>> callbacks;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& [text, callback] : entries_) {
            if (text == combination) callbacks.push_back(callback);
        }
    }
    for (const auto& callback : callbacks) callback();
}

std::vector<std::string> FakeHotkeyRegistry::combinations() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> out;
    for (const auto& entry : entries_) out.push_back(entry.first);
    return out;
}

int FakeHotkeyRegistry::unhook_calls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return unhook_calls_;
}

}  // namespace fakes
