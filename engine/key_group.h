#pragma once
// One group of key events under the keyboard controller's lock: a character's press and
// release, or a chord from its first press to its last release. Keys still down when the group
// ends early (a device error) are released on the way out, so no modifier stays held.
#include <algorithm>
#include <functional>
#include <mutex>
#include <vector>

#include "engine/clock.h"
#include "engine/keyboard_controller.h"

namespace engine {

class KeyGroup {
public:
    // How often a group waiting for the user's modifier keys looks again, in seconds.
    static constexpr double MODIFIER_POLL = 0.05;

    explicit KeyGroup(KeyboardController& controller) : controller_(controller), lock_(controller.group()) {}

    // A group of a worker's keys, which must never join a shortcut of the user's: it opens only
    // while the user holds no Ctrl, Alt or logo key. While one is held it waits without the
    // lock, looking again every MODIFIER_POLL seconds of the clock, and gives up unopened once
    // keep_waiting turns false (a stop). The state is read again under the lock, where none of
    // the program's own keys is down.
    KeyGroup(KeyboardController& controller, Clock& clock, const std::function<bool()>& keep_waiting)
        : controller_(controller) {
        for (;;) {
            lock_ = controller.group();
            if (!controller.user_holds_shortcut_modifier()) return;
            lock_.unlock();
            do {
                if (!keep_waiting()) return;
                clock.sleep_for(MODIFIER_POLL);
            } while (controller.user_holds_shortcut_modifier());
        }
    }

    ~KeyGroup() {
        for (auto it = down_.rbegin(); it != down_.rend(); ++it) {
            try {
                controller_.release(*it);
            } catch (...) {
                // Best effort on the way out of an error; the error itself goes on.
            }
        }
    }
    KeyGroup(const KeyGroup&) = delete;
    KeyGroup& operator=(const KeyGroup&) = delete;

    // Whether the group holds the lock; a group that gave up waiting sends nothing.
    bool is_open() const { return lock_.owns_lock(); }

    void press(const Key& key) {
        controller_.press(key);
        down_.push_back(key);
    }
    // A key counts as up only once its release went out: a release that fails is tried again on
    // the way out.
    void release(const Key& key) {
        controller_.release(key);
        auto it = std::find(down_.begin(), down_.end(), key);
        if (it != down_.end()) down_.erase(it);
    }

private:
    KeyboardController& controller_;
    std::unique_lock<std::timed_mutex> lock_;
    std::vector<Key> down_;
};

}  // namespace engine
