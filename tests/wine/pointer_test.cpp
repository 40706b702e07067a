// The Windows pointer device on the real Windows API: the primary screen's size, positions set and
// read back (fractions dropped, non-finite values never sent), and clicks arriving as left and
// right button messages on a window of the test's own.
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <memory>
#include <vector>

#include "fakes/pointer_checks.h"
#include "platform/input_devices.h"
#include "test_window.h"

namespace {

using engine::MouseButton;
using engine::Point;

std::vector<UINT> g_messages;

LRESULT CALLBACK record_buttons(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP: g_messages.push_back(msg); return 0;
        default: return DefWindowProcW(hwnd, msg, wp, lp);
    }
}

class Win32PointerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Without a window of its own the process reads the cursor back as 0,0.
        GetDesktopWindow();
    }

    void SetUp() override { pointer_ = engine::make_pointer_device(); }

    // Pumps this thread's messages until count buttons arrived or the time runs out.
    static bool wait_messages(std::size_t count) {
        return wintest::pump_until([count] { return g_messages.size() >= count; });
    }

    std::unique_ptr<engine::PointerDevice> pointer_;
};

TEST_F(Win32PointerTest, ScreenSizeIsThePrimaryScreen) {
    const Point size = pointer_->screen_size();
    EXPECT_EQ(size.x, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(size.y, GetSystemMetrics(SM_CYSCREEN));
    EXPECT_GE(size.x, 10);
    EXPECT_GE(size.y, 1);
}

TEST_F(Win32PointerTest, PositionsAreSetWithFractionsDroppedAndReadBack) {
    struct Case {
        double x, y;
        Point expected;
    };
    const std::vector<Case> cases = {
        {123.0, 45.0, {123, 45}}, {200.9, 300.99, {200, 300}}, {-0.7, 10.9, {0, 10}}, {401.5, 0.2, {401, 0}}};
    for (const Case& c : cases) {
        pointer_->move_to(c.x, c.y);
        EXPECT_EQ(pointer_->position(), c.expected) << c.x << ", " << c.y;
        POINT p{};
        ASSERT_TRUE(GetCursorPos(&p));
        EXPECT_EQ(p.x, c.expected.x);
        EXPECT_EQ(p.y, c.expected.y);
    }
}

TEST_F(Win32PointerTest, FarAndNonFiniteCoordinatesNeverMisplaceThePointer) {
    fakes::expect_non_finite_moves_ignored(*pointer_);

    // Beyond the int range: held at its end, which the system then keeps on the screen.
    const Point size = pointer_->screen_size();
    pointer_->move_to(1e12, 1e12);
    const Point far_end = pointer_->position();
    EXPECT_GE(far_end.x, size.x - 1);
    EXPECT_GE(far_end.y, size.y - 1);
    EXPECT_LT(far_end.x, 1 << 20);
    pointer_->move_to(-1e12, -1e12);
    const Point near_end = pointer_->position();
    EXPECT_LE(near_end.x, 0);
    EXPECT_GT(near_end.x, -(1 << 20));
}

TEST_F(Win32PointerTest, ClicksArriveAsLeftAndRightButtonMessagesOnTheWindowUnderThePointer) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = record_buttons;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"NudgewellPointerTestWindow";
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    ASSERT_NE(RegisterClassW(&wc), 0);
    HWND window = CreateWindowExW(WS_EX_TOPMOST, wc.lpszClassName, L"pointer test", WS_POPUP | WS_VISIBLE, 100, 100,
                                  300, 200, nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(window, nullptr);
    SetForegroundWindow(window);
    UpdateWindow(window);
    wait_messages(0);

    pointer_->move_to(250, 180);
    pointer_->click(MouseButton::Left);
    pointer_->click(MouseButton::Right);
    ASSERT_TRUE(wait_messages(4)) << "only " << g_messages.size() << " button messages arrived";
    EXPECT_EQ(g_messages, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN, WM_RBUTTONUP}));
    DestroyWindow(window);
}

}  // namespace
