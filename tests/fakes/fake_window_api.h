#pragma once
// A scripted window list: windows in front-to-back order, queries answered from the script, and
// a journal of every call that changes something (restore, attach, set_foreground).
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/window_api.h"

namespace fakes {

struct FakeWindow {
    engine::WindowId id = 0;
    std::string title;
    bool visible = true;
    std::optional<bool> tool = false;  // nullopt: its style cannot be read
    bool minimised = false;
    engine::ThreadId thread = 1;
    bool gone = false;  // closed: every query about it throws WindowGone
};

class FakeWindowApi : public engine::WindowApi {
public:
    std::vector<FakeWindow> windows;  // the one in front first
    engine::WindowId foreground = 0;
    // Answers of set_foreground in order; once used up, every request is granted.
    std::deque<bool> set_foreground_answers;
    // Names of the operations that throw std::runtime_error ("top_level_windows", "title",
    // "is_visible", "is_tool_window", "is_minimised", "restore", "foreground_window",
    // "window_thread", "attach_input", "set_foreground").
    std::set<std::string> failing;
    // "restore 3", "attach 1 2 on", "attach 1 2 off", "set_foreground 3".
    std::vector<std::string> journal;

    std::vector<engine::WindowId> top_level_windows() override;
    bool is_visible(engine::WindowId window) override;
    std::string title(engine::WindowId window) override;
    std::optional<bool> is_tool_window(engine::WindowId window) override;
    bool is_minimised(engine::WindowId window) override;
    void restore(engine::WindowId window) override;
    engine::WindowId foreground_window() override;
    engine::ThreadId window_thread(engine::WindowId window) override;
    void attach_input(engine::ThreadId from, engine::ThreadId to, bool attach) override;
    bool set_foreground(engine::WindowId window) override;

private:
    void maybe_fail(const std::string& operation) const;
    FakeWindow& find(engine::WindowId window);
};

// A real window facility that runs an action once, right after handing over the window list:
// a user closing a window while the list is being read.
class AfterListingWindowApi : public engine::WindowApi {
public:
    AfterListingWindowApi(std::unique_ptr<engine::WindowApi> real, std::function<void()> after_listing)
        : real_(std::move(real)), after_listing_(std::move(after_listing)) {}

    std::vector<engine::WindowId> top_level_windows() override;
    bool is_visible(engine::WindowId w) override { return real_->is_visible(w); }
    std::string title(engine::WindowId w) override { return real_->title(w); }
    std::optional<bool> is_tool_window(engine::WindowId w) override { return real_->is_tool_window(w); }
    bool is_minimised(engine::WindowId w) override { return real_->is_minimised(w); }
    void restore(engine::WindowId w) override { real_->restore(w); }
    engine::WindowId foreground_window() override { return real_->foreground_window(); }
    engine::ThreadId window_thread(engine::WindowId w) override { return real_->window_thread(w); }
    void attach_input(engine::ThreadId a, engine::ThreadId b, bool on) override { real_->attach_input(a, b, on); }
    bool set_foreground(engine::WindowId w) override { return real_->set_foreground(w); }

private:
    std::unique_ptr<engine::WindowApi> real_;
    std::function<void()> after_listing_;
};

}  // namespace fakes
