#pragma once
// One group of key events under the keyboard controller's lock: a character's press and
// release, or a chord from its first press to its last release. Keys still down when the group
// ends early (a device error) are released on the way out, so no modifier stays held.
#include <algorithm>
#include <mutex>
#include <vector>

#include "engine/keyboard_controller.h"

namespace engine {

class KeyGroup {
public:
    explicit KeyGroup(KeyboardController& controller) : controller_(controller), lock_(controller.group()) {}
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
