#pragma once
// The one keyboard controller shared by the typing, tab and application workers. Each worker
// holds the group lock for every group of its key events (a character's press and release, a
// chord from first press to last release), so no worker's key falls inside another's group.
#include <chrono>
#include <mutex>

#include "platform/input_devices.h"

namespace engine {

class KeyboardController {
public:
    explicit KeyboardController(KeyboardDevice& device) : device_(device) {}

    // Holds the group lock for the lifetime of the returned object.
    std::unique_lock<std::timed_mutex> group() { return std::unique_lock<std::timed_mutex>(lock_); }

    // Single events; call them while holding group().
    void press(const Key& key) { device_.press(key); }
    void release(const Key& key) { device_.release(key); }
    // Whether the user holds a key that would turn the program's keys into a shortcut: a Ctrl,
    // Alt or logo (Command) key the program did not press. Shift alone only changes the case of
    // letters and does not count. Callable with or without the group lock.
    bool user_holds_shortcut_modifier() {
        const HeldModifiers held = device_.foreign_modifiers();
        return held.ctrl || held.alt || held.logo;
    }
    // Press and release, inside the caller's group.
    void tap(const Key& key) {
        device_.press(key);
        device_.release(key);
    }

    // Takes the group lock with a bound and keeps it for good, so the process can end between
    // groups, then has the device settle: the key codes it borrowed put back and every key event
    // carried out, so that the user's key map is whole and no release is lost when the process
    // ends. Returns whether the lock was taken.
    bool quiesce(std::chrono::milliseconds bound) {
        const bool taken = lock_.try_lock_for(bound);
        device_.settle_before_exit();
        return taken;
    }

private:
    KeyboardDevice& device_;
    std::timed_mutex lock_;
};

}  // namespace engine
