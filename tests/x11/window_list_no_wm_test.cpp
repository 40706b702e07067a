// Without an EWMH window manager (or without any display) the window-list switcher has no
// facility: one WARNING when it is built, then empty lists and false, silently. Runs on a private
// X server with no window manager (see window_list.cmake).
#include <gtest/gtest.h>

#include <stdlib.h>

#include "engine/windows_app_switcher.h"
#include "fakes/log_capture.h"
#include "platform/window_api.h"
#include "x11/test_desktop.h"

namespace {

using testx11::TestDesktop;

// An X server resets when its last client leaves, and refuses connections meanwhile: one
// connection stays open for the whole program.
TestDesktop& desktop() {
    static TestDesktop* const keeper = new TestDesktop();
    return *keeper;
}

void expect_unavailable_switcher() {
    fakes::LogCapture log("platform_adapter");
    WindowsAppSwitcher switcher(engine::make_window_api());
    EXPECT_FALSE(switcher.available());
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, spdlog::level::warn);
    EXPECT_EQ(lines[0].message.rfind("Windows app switching: ", 0), 0u) << lines[0].message;

    log.clear();
    EXPECT_TRUE(switcher.get_recent_apps().empty());
    EXPECT_FALSE(switcher.switch_to_app("xterm"));
    EXPECT_TRUE(log.lines().empty());
}

TEST(X11WindowListWithoutWindowManager, DisplayWithoutWindowManager) {
    ASSERT_FALSE(desktop().window_manager_running()) << "this test needs a display without a window manager";
    desktop().create_unmapped();
    expect_unavailable_switcher();
}

TEST(X11WindowListWithoutWindowManager, MarksOfAWindowManagerThatIsNotThere) {
    TestDesktop& desktop = ::desktop();
    ASSERT_FALSE(desktop.window_manager_running());
    const xcb_window_t root = desktop.root();

    // A mark naming a window that does not exist (a window manager that crashed).
    const xcb_window_t closed = desktop.create_unmapped();
    desktop.destroy(closed);
    desktop.set_words(root, "_NET_SUPPORTING_WM_CHECK", {closed}, XCB_ATOM_WINDOW);
    EXPECT_EQ(engine::make_window_api(), nullptr);

    // A mark on a window that does not confirm it.
    const xcb_window_t check = desktop.create_unmapped();
    desktop.set_words(root, "_NET_SUPPORTING_WM_CHECK", {check}, XCB_ATOM_WINDOW);
    EXPECT_EQ(engine::make_window_api(), nullptr);

    // A confirmed mark of a manager that publishes no window list.
    desktop.set_words(check, "_NET_SUPPORTING_WM_CHECK", {check}, XCB_ATOM_WINDOW);
    desktop.set_words(root, "_NET_SUPPORTED", {desktop.atom("_NET_ACTIVE_WINDOW")}, XCB_ATOM_ATOM);
    EXPECT_EQ(engine::make_window_api(), nullptr);

    // The same marks with the window list supported: the facility is there.
    desktop.set_words(root, "_NET_SUPPORTED",
                      {desktop.atom("_NET_ACTIVE_WINDOW"), desktop.atom("_NET_CLIENT_LIST_STACKING")},
                      XCB_ATOM_ATOM);
    EXPECT_NE(engine::make_window_api(), nullptr);

    desktop.delete_property(root, "_NET_SUPPORTING_WM_CHECK");
    desktop.delete_property(root, "_NET_SUPPORTED");
}

TEST(X11WindowListWithoutWindowManager, NoDisplayAtAll) {
    desktop();  // the display itself stays up
    const char* display = getenv("DISPLAY");
    ASSERT_NE(display, nullptr);
    const std::string saved = display;

    unsetenv("DISPLAY");
    expect_unavailable_switcher();
    setenv("DISPLAY", ":4095", 1);  // no server answers there
    expect_unavailable_switcher();

    setenv("DISPLAY", saved.c_str(), 1);
}

}  // namespace
