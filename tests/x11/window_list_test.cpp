// The window-list switcher on a real X server with an EWMH window manager (openbox): what it
// lists, that it brings a minimised window back and to the front, and that windows closing at
// any moment never end the process.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <memory>

#include "engine/windows_app_switcher.h"
#include "fakes/fake_window_api.h"
#include "fakes/log_capture.h"
#include "platform/window_api.h"
#include "x11/test_desktop.h"

namespace {

using testx11::Kind;
using testx11::TestDesktop;
using testx11::eventually;
using Titles = std::vector<std::string>;

// A suffix that keeps this run's titles apart from every other window on the display.
std::string tag() {
    return "nw" + std::to_string(getpid());
}

std::ptrdiff_t position(const Titles& titles, const std::string& title) {
    const auto it = std::find(titles.begin(), titles.end(), title);
    return it == titles.end() ? -1 : it - titles.begin();
}

class X11WindowListTest : public ::testing::Test {
protected:
    void SetUp() override {
        desktop_ = std::make_unique<TestDesktop>();
        ASSERT_TRUE(desktop_->window_manager_running()) << "no EWMH window manager on this display";
    }

    std::unique_ptr<TestDesktop> desktop_;
};

TEST_F(X11WindowListTest, ListsOrdinaryWindowsFrontFirst) {
    const std::string t = tag();
    const xcb_window_t first = desktop_->create("First " + t);
    const xcb_window_t utility = desktop_->create("Utility " + t, Kind::Utility);
    const xcb_window_t skip = desktop_->create("Skip " + t, Kind::SkipTaskbar);
    desktop_->create("Nudgewell");
    const xcb_window_t blank = desktop_->create("   ");
    const xcb_window_t latin1 = desktop_->create_latin1("Caf\xe9 " + t);
    const xcb_window_t unicode = desktop_->create("Ünïcödé — " + t);
    const xcb_window_t last = desktop_->create("Last " + t);

    auto api = engine::make_window_api();
    ASSERT_NE(api, nullptr);
    // The raw facts the listing rests on.
    EXPECT_EQ(api->is_tool_window(utility), std::optional<bool>(true));
    EXPECT_EQ(api->is_tool_window(skip), std::optional<bool>(true));
    EXPECT_EQ(api->is_tool_window(first), std::optional<bool>(false));
    EXPECT_EQ(api->title(blank), "   ");
    EXPECT_EQ(api->title(latin1), "Café " + t);
    EXPECT_FALSE(api->is_minimised(latin1));

    // The window manager's stacking, front first, of the ordinary windows made here.
    const std::vector<std::pair<xcb_window_t, std::string>> ordinary = {
        {first, "First " + t}, {latin1, "Café " + t}, {unicode, "Ünïcödé — " + t}, {last, "Last " + t}};
    std::vector<xcb_window_t> stacking = desktop_->client_list();
    std::reverse(stacking.begin(), stacking.end());
    Titles expected;
    for (const xcb_window_t w : stacking) {
        for (const auto& [window, title] : ordinary) {
            if (window == w) expected.push_back(title);
        }
    }
    ASSERT_EQ(expected.size(), ordinary.size());

    WindowsAppSwitcher switcher(std::move(api));
    const Titles apps = switcher.get_recent_apps(100);
    Titles mine;
    for (const std::string& title : apps) {
        if (title.find(t) != std::string::npos) mine.push_back(title);
    }
    EXPECT_EQ(mine, expected) << "all listed: " << ::testing::PrintToString(apps);
    EXPECT_EQ(position(apps, "Nudgewell"), -1);
    EXPECT_EQ(position(apps, "   "), -1);
    EXPECT_EQ(switcher.get_recent_apps(2).size(), 2u);
}

TEST_F(X11WindowListTest, MinimisedWindowIsRestoredAndBroughtToTheFront) {
    const std::string t = tag();
    const xcb_window_t target = desktop_->create("Minimised " + t);
    const xcb_window_t other = desktop_->create("Other " + t);
    desktop_->iconify(target);
    ASSERT_TRUE(eventually([&] { return desktop_->has_state(target, "_NET_WM_STATE_HIDDEN"); }))
        << "the window manager did not minimise the window";

    auto api = engine::make_window_api();
    ASSERT_NE(api, nullptr);
    EXPECT_TRUE(api->is_minimised(target));
    EXPECT_TRUE(api->is_visible(target));
    WindowsAppSwitcher switcher(std::move(api));
    EXPECT_GE(position(switcher.get_recent_apps(100), "Minimised " + t), 0);

    fakes::LogCapture log("platform_adapter");
    EXPECT_TRUE(switcher.switch_to_app("MINIMISED " + t));
    EXPECT_TRUE(eventually([&] { return desktop_->active_window() == target; }))
        << "active window " << desktop_->active_window() << ", wanted " << target;
    EXPECT_FALSE(desktop_->has_state(target, "_NET_WM_STATE_HIDDEN"));
    EXPECT_EQ(log.messages(spdlog::level::debug), Titles{"Switched to window: MINIMISED " + t});

    // And back to a window that is merely behind.
    EXPECT_TRUE(switcher.switch_to_app("Other " + t));
    EXPECT_TRUE(eventually([&] { return desktop_->active_window() == other; }));
}

TEST_F(X11WindowListTest, WindowClosedWhileListingIsSkipped) {
    const std::string t = tag();
    desktop_->create("Stays " + t);
    const xcb_window_t victim = desktop_->create("Closes " + t);
    auto real = engine::make_window_api();
    ASSERT_NE(real, nullptr);
    WindowsAppSwitcher switcher(std::make_unique<fakes::AfterListingWindowApi>(
        std::move(real), [&] { desktop_->destroy(victim); }));

    fakes::LogCapture log("platform_adapter");
    const Titles apps = switcher.get_recent_apps(100);
    EXPECT_GE(position(apps, "Stays " + t), 0);
    EXPECT_EQ(position(apps, "Closes " + t), -1);
    const Titles lines = log.messages(spdlog::level::debug);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("Available windows for switching: ", 0), 0u) << lines[0];
}

TEST_F(X11WindowListTest, QueriesAboutAClosedWindowNeverEndTheProcess) {
    const std::string t = tag();
    const xcb_window_t closed = desktop_->create("Gone " + t);
    auto api = engine::make_window_api();
    ASSERT_NE(api, nullptr);
    desktop_->destroy(closed);

    EXPECT_THROW(api->is_visible(closed), engine::WindowGone);
    EXPECT_THROW(api->title(closed), engine::WindowGone);
    EXPECT_THROW(api->is_tool_window(closed), engine::WindowGone);
    EXPECT_THROW(api->is_minimised(closed), engine::WindowGone);
    EXPECT_THROW(api->restore(closed), engine::WindowGone);
    EXPECT_THROW(api->set_foreground(closed), engine::WindowGone);

    // The same connection still serves.
    WindowsAppSwitcher switcher(std::move(api));
    const xcb_window_t later = desktop_->create("Later " + t);
    EXPECT_GE(position(switcher.get_recent_apps(100), "Later " + t), 0);
    EXPECT_FALSE(switcher.switch_to_app("Gone " + t));
    EXPECT_TRUE(switcher.switch_to_app("Later " + t));
    EXPECT_TRUE(eventually([&] { return desktop_->active_window() == later; }));
}

}  // namespace
