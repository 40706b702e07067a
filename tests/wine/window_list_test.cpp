// The window-list switcher through the real user32 (run under wine): windows of the test's own,
// a tool window, a hidden one and a minimised one; listing in z-order, restoring and bringing a
// window to the front, and windows closing while the list is read. The windows live on a desktop
// of the test's own, apart from the windows of the programs that run beside it.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/windows_app_switcher.h"
#include "fakes/fake_window_api.h"
#include "fakes/log_capture.h"
#include "platform/window_api.h"
#include "test_window.h"

namespace {

using Titles = std::vector<std::string>;

engine::WindowId id_of(HWND hwnd) {
    return static_cast<engine::WindowId>(reinterpret_cast<std::uintptr_t>(hwnd));
}

// A window as a failure message names it: its handle, title and class, and the program it
// belongs to (other characters than ASCII shown as '?').
std::string describe(HWND hwnd) {
    if (hwnd == nullptr) return "no window";
    const auto ascii = [](const wchar_t* text) {
        std::string out;
        for (const wchar_t* c = text; *c; ++c) out += *c < 0x80 ? static_cast<char>(*c) : '?';
        return out;
    };
    wchar_t title[256] = {}, cls[256] = {}, image[MAX_PATH] = {};
    GetWindowTextW(hwnd, title, 256);
    GetClassNameW(hwnd, cls, 256);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid)) {
        DWORD size = MAX_PATH;
        QueryFullProcessImageNameW(process, 0, image, &size);
        CloseHandle(process);
    }
    char handle[32];
    std::snprintf(handle, sizeof handle, "%#llx", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(hwnd)));
    return std::string(handle) + " \"" + ascii(title) + "\" of class " + ascii(cls) + " in " +
           (pid == GetCurrentProcessId() ? std::string("this test") : ascii(image));
}

// Runs this thread's window messages for a tenth of a second.
void pump() { wintest::pump_until([] { return false; }, std::chrono::milliseconds(100)); }

class WineWindowListTest : public ::testing::Test {
protected:
    // The other Windows tests run at the same time on the same wine server and display, and some
    // open windows of their own (a console window, which takes the foreground when it opens). On
    // a desktop of this test's own they are not in the window list and cannot take its
    // foreground. Done before this thread has any window; kept until the process ends.
    static void SetUpTestSuite() {
        const std::wstring name = L"NudgewellWindowListTest" + std::to_wstring(GetCurrentProcessId());
        const HDESK desktop = CreateDesktopW(name.c_str(), nullptr, nullptr, 0, GENERIC_ALL, nullptr);
        ASSERT_NE(desktop, nullptr) << "CreateDesktopW failed: " << GetLastError();
        ASSERT_TRUE(SetThreadDesktop(desktop)) << "SetThreadDesktop failed: " << GetLastError();
    }

    void SetUp() override {
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"NudgewellTestWindow";
        RegisterClassW(&wc);  // already registered by an earlier test: fine
    }

    // The windows stay until the process ends (each test marks its titles apart): without a
    // window manager, wine waits 2 s for one whenever a shown window is hidden or destroyed.

    HWND create(const std::wstring& title, DWORD ex_style = 0, int show = SW_SHOWNORMAL) {
        const int offset = created_ * 20;
        HWND hwnd = CreateWindowExW(ex_style, L"NudgewellTestWindow", title.c_str(), WS_OVERLAPPEDWINDOW,
                                    40 + offset, 40 + offset, 320, 200, nullptr, nullptr, GetModuleHandleW(nullptr),
                                    nullptr);
        EXPECT_NE(hwnd, nullptr) << "CreateWindowExW failed: " << GetLastError();
        if (hwnd == nullptr) return nullptr;
        ++created_;
        if (show >= 0) ShowWindow(hwnd, show);
        pump();
        return hwnd;
    }

    void destroy(HWND hwnd) { DestroyWindow(hwnd); }

    // The z-order of the given windows, front first, read by walking the window chain.
    static Titles z_order(const std::vector<std::pair<HWND, std::string>>& windows) {
        Titles titles;
        for (HWND hwnd = GetTopWindow(nullptr); hwnd != nullptr; hwnd = GetWindow(hwnd, GW_HWNDNEXT)) {
            for (const auto& [window, title] : windows) {
                if (window == hwnd) titles.push_back(title);
            }
        }
        return titles;
    }

    static Titles only_mine(const Titles& titles, const std::string& mark) {
        Titles mine;
        for (const std::string& t : titles) {
            if (t.find(mark) != std::string::npos) mine.push_back(t);
        }
        return mine;
    }

    int created_ = 0;
};

TEST_F(WineWindowListTest, ListsVisibleOrdinaryWindowsInZOrder) {
    const HWND first = create(L"First [list]");
    const HWND tool = create(L"Tool [list]", WS_EX_TOOLWINDOW);
    create(L"Hidden [list]", 0, -1);
    create(L"Nudgewell");
    create(L"   ");
    const HWND unicode = create(L"Café — Ünïcödé [list]");
    const HWND minimised = create(L"Minimised [list]", 0, SW_SHOWMINNOACTIVE);
    const HWND last = create(L"Last [list]");

    auto api = engine::make_window_api();
    ASSERT_NE(api, nullptr);
    EXPECT_EQ(api->is_tool_window(id_of(tool)), std::optional<bool>(true));
    EXPECT_EQ(api->is_tool_window(id_of(first)), std::optional<bool>(false));
    EXPECT_EQ(api->title(id_of(unicode)), "Café — Ünïcödé [list]");
    EXPECT_TRUE(api->is_minimised(id_of(minimised)));
    EXPECT_FALSE(api->is_minimised(id_of(last)));

    const Titles expected = z_order({{first, "First [list]"},
                                     {unicode, "Café — Ünïcödé [list]"},
                                     {minimised, "Minimised [list]"},
                                     {last, "Last [list]"}});
    ASSERT_EQ(expected.size(), 4u);

    WindowsAppSwitcher switcher(std::move(api));
    const Titles apps = switcher.get_recent_apps(100);
    EXPECT_EQ(only_mine(apps, "[list]"), expected) << "all listed: " << ::testing::PrintToString(apps);
    EXPECT_EQ(std::count(apps.begin(), apps.end(), "Nudgewell"), 0);
    EXPECT_EQ(std::count(apps.begin(), apps.end(), "   "), 0);
    EXPECT_EQ(switcher.get_recent_apps(2).size(), 2u);
}

TEST_F(WineWindowListTest, MinimisedWindowIsRestoredAndBroughtToTheFront) {
    const HWND target = create(L"Café Minimised [min]");
    const HWND other = create(L"Other [min]");
    ShowWindow(target, SW_MINIMIZE);
    SetForegroundWindow(other);
    pump();
    ASSERT_TRUE(IsIconic(target));
    ASSERT_EQ(GetForegroundWindow(), other) << "in front: " << describe(GetForegroundWindow());

    WindowsAppSwitcher switcher(engine::make_window_api());
    fakes::LogCapture log("platform_adapter");
    EXPECT_TRUE(switcher.switch_to_app("CAFÉ MINIMISED"));
    pump();
    EXPECT_FALSE(IsIconic(target));
    EXPECT_EQ(GetForegroundWindow(), target) << "in front: " << describe(GetForegroundWindow());
    EXPECT_EQ(log.messages(spdlog::level::debug), Titles{"Switched to window: CAFÉ MINIMISED"});

    EXPECT_TRUE(switcher.switch_to_app("other [min]"));
    pump();
    EXPECT_EQ(GetForegroundWindow(), other) << "in front: " << describe(GetForegroundWindow());
}

// The program's own window is the last in the system's order whose title holds the name asked
// for, so it would win were it not skipped.
TEST_F(WineWindowListTest, NeverSwitchesToItsOwnWindow) {
    const HWND own = create(L"Nudgewell");
    const HWND notes = create(L"Nudgewell Notes [own]");
    const HWND elsewhere = create(L"Elsewhere [own]");
    SetForegroundWindow(elsewhere);
    ASSERT_TRUE(wintest::pump_until([&] { return GetForegroundWindow() == elsewhere; }))
        << "in front: " << describe(GetForegroundWindow());
    ASSERT_EQ(z_order({{own, "Nudgewell"}, {notes, "Nudgewell Notes [own]"}}),
              (Titles{"Nudgewell Notes [own]", "Nudgewell"}));

    WindowsAppSwitcher switcher(engine::make_window_api());
    EXPECT_TRUE(switcher.switch_to_app("Nudgewell"));
    wintest::pump_until([&] { return GetForegroundWindow() != elsewhere; });
    EXPECT_EQ(GetForegroundWindow(), notes) << "in front: " << describe(GetForegroundWindow());
}

TEST_F(WineWindowListTest, WindowClosedWhileListingIsSkipped) {
    create(L"Stays [close]");
    const HWND victim = create(L"Closes [close]");
    WindowsAppSwitcher switcher(
        std::make_unique<fakes::AfterListingWindowApi>(engine::make_window_api(), [&] { destroy(victim); }));

    fakes::LogCapture log("platform_adapter");
    const Titles apps = only_mine(switcher.get_recent_apps(100), "[close]");
    EXPECT_EQ(apps, Titles{"Stays [close]"});
    const Titles lines = log.messages(spdlog::level::debug);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("Available windows for switching: ", 0), 0u) << lines[0];

    auto api = engine::make_window_api();
    EXPECT_THROW(api->is_visible(id_of(victim)), engine::WindowGone);
    EXPECT_THROW(api->title(id_of(victim)), engine::WindowGone);
    EXPECT_THROW(api->restore(id_of(victim)), engine::WindowGone);
    EXPECT_FALSE(switcher.switch_to_app("Closes [close]"));
}

}  // namespace
