#pragma once
// What the Windows input tests share: running this thread's window messages until something
// holds, and a window of the test's own in front with the keyboard focus.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>

namespace wintest {

// Runs this thread's window messages until done() holds or the time runs out (by default a bound
// only a hang reaches); done() is asked after each round of messages.
template <typename Done>
bool pump_until(Done done, std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (done()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        Sleep(5);
    }
}

// A test with a visible window of its own, destroyed at the end.
class FrontWindowTest : public ::testing::Test {
protected:
    void TearDown() override {
        if (window_) DestroyWindow(window_);
    }

    // Opens window_ with its messages going to procedure, brings it to the front with the
    // keyboard focus and waits until it is there; a window that does not come to the front fails
    // the test.
    void open_front_window(const wchar_t* class_name, const wchar_t* title, WNDPROC procedure) {
        WNDCLASSW cls{};
        cls.lpfnWndProc = procedure;
        cls.hInstance = GetModuleHandleW(nullptr);
        cls.lpszClassName = class_name;
        RegisterClassW(&cls);  // already registered by an earlier test: fine
        window_ = CreateWindowExW(0, class_name, title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 400, 300, nullptr,
                                  nullptr, cls.hInstance, nullptr);
        ASSERT_NE(window_, nullptr);
        ShowWindow(window_, SW_SHOW);
        UpdateWindow(window_);
        SetForegroundWindow(window_);
        SetFocus(window_);
        pump_until([&] { return GetForegroundWindow() == window_ && GetFocus() == window_; });
        ASSERT_EQ(GetForegroundWindow(), window_) << "the test window did not come to the front";
    }

    HWND window_ = nullptr;
};

}  // namespace wintest
