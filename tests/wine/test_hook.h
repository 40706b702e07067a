#pragma once
// A low-level keyboard hook of a test's own, on a thread of its own: it sees every key event of
// the session, injected ones included, before the system acts on it.
#include <windows.h>

#include <atomic>
#include <future>
#include <thread>

namespace wintest {

// Hooks are called newest first: a hook installed before the program's own runs after it.
class TestHook {
public:
    using Filter = bool (*)(const KBDLLHOOKSTRUCT&, WPARAM);  // true: the key goes no further

    explicit TestHook(Filter filter) {
        std::promise<bool> installed;
        auto ready = installed.get_future();
        thread_ = std::thread([this, filter, &installed] {
            filter_ = filter;  // the procedure runs on this thread
            MSG msg;
            PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
            thread_id_ = GetCurrentThreadId();
            HHOOK hook = SetWindowsHookExW(WH_KEYBOARD_LL, procedure, GetModuleHandleW(nullptr), 0);
            installed.set_value(hook != nullptr);
            while (hook && GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
            if (hook) UnhookWindowsHookEx(hook);
        });
        ok_ = ready.get();
    }
    ~TestHook() {
        PostThreadMessageW(thread_id_, WM_QUIT, 0, 0);
        thread_.join();
    }
    bool ok() const { return ok_; }

private:
    static LRESULT CALLBACK procedure(int code, WPARAM message, LPARAM data) {
        if (code == HC_ACTION && filter_ && filter_(*reinterpret_cast<const KBDLLHOOKSTRUCT*>(data), message)) return 1;
        return CallNextHookEx(nullptr, code, message, data);
    }
    static inline thread_local Filter filter_ = nullptr;
    std::thread thread_;
    std::atomic<DWORD> thread_id_{0};
    bool ok_ = false;
};

}  // namespace wintest
