/*
 * Answers window queries from the scripted list: most calls first check failing, then look the
 * window up. Changing calls journal themselves before that check, so a failed call still shows.
 * AfterListingWindowApi forwards each call and runs its action after the first listing.
 */
#include "fakes/fake_window_api.h"

#include <stdexcept>

namespace fakes {

void FakeWindowApi::maybe_fail(const std::string& operation) const {
    if (failing.count(operation) != 0) throw std::runtime_error(operation + " failed");
}

// An unknown id and one marked gone both throw WindowGone, so a closed window looks missing to
// every query that uses find.
FakeWindow& FakeWindowApi::find(engine::WindowId window) {
    for (FakeWindow& w : windows) {
        if (w.id == window) {
            if (w.gone) throw engine::WindowGone("window " + std::to_string(window) + " is gone");
            return w;
        }
    }
    throw engine::WindowGone("no window " + std::to_string(window));
}

std::vector<engine::WindowId> FakeWindowApi::top_level_windows() {
    maybe_fail("top_level_windows");
    std::vector<engine::WindowId> ids;
    for (const FakeWindow& w : windows) ids.push_back(w.id);
    return ids;
}

bool FakeWindowApi::is_visible(engine::WindowId window) {
    maybe_fail("is_visible");
    return find(window).visible;
}

std::string FakeWindowApi::title(engine::WindowId window) {
    maybe_fail("title");
    return find(window).title;
}

std::optional<bool> FakeWindowApi::is_tool_window(engine::WindowId window) {
    // Looks up before the failure check: a gone window throws WindowGone even when this operation
    // is listed as failing.
    FakeWindow& w = find(window);
    maybe_fail("is_tool_window");
    return w.tool;
}

bool FakeWindowApi::is_minimised(engine::WindowId window) {
    maybe_fail("is_minimised");
    return find(window).minimised;
}

void FakeWindowApi::restore(engine::WindowId window) {
    journal.push_back("restore " + std::to_string(window));
    maybe_fail("restore");
    find(window).minimised = false;
}

engine::WindowId FakeWindowApi::foreground_window() {
    maybe_fail("foreground_window");
    return foreground;
}

engine::ThreadId FakeWindowApi::window_thread(engine::WindowId window) {
    maybe_fail("window_thread");
    // Scans without find, so a gone window still reports its thread and an unknown one gives 0.
    for (const FakeWindow& w : windows) {
        if (w.id == window) return w.thread;
    }
    return 0;
}

void FakeWindowApi::attach_input(engine::ThreadId from, engine::ThreadId to, bool attach) {
    journal.push_back("attach " + std::to_string(from) + " " + std::to_string(to) + (attach ? " on" : " off"));
    maybe_fail("attach_input");
}

bool FakeWindowApi::set_foreground(engine::WindowId window) {
    journal.push_back("set_foreground " + std::to_string(window));
    maybe_fail("set_foreground");
    bool granted = true;
    // E.g. answers {false} refuse the first request and grant every later one; foreground changes
    // only when granted.
    if (!set_foreground_answers.empty()) {
        granted = set_foreground_answers.front();
        set_foreground_answers.pop_front();
    }
    if (granted) foreground = window;
    return granted;
}

std::vector<engine::WindowId> AfterListingWindowApi::top_level_windows() {
    std::vector<engine::WindowId> windows = real_->top_level_windows();
    if (after_listing_) {
        // Cleared before running, so a listing made from inside the action does not run it again.
        auto action = std::move(after_listing_);
        after_listing_ = nullptr;
        action();
    }
    return windows;
}

}  // namespace fakes
