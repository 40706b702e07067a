#pragma once
// The close of its console (the console window, the terminal's tab) as Windows delivers it to a
// process joined to it: on a thread that the system starts in the process at the console
// handlers' entry, kernel32's CtrlRoutine, with CTRL_CLOSE_EVENT; CtrlRoutine runs the process's
// handlers, last registered first, and the system's default one last. Wine runs no console
// handler when its console window is closed, so the tests start that thread themselves.
#include <windows.h>

namespace wintest {

// False when the thread could not be started (GetLastError says why).
inline bool send_console_close(HANDLE process) {
    const auto routine = reinterpret_cast<LPTHREAD_START_ROUTINE>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "CtrlRoutine")));
    if (!routine) return false;
    void* const event = reinterpret_cast<void*>(static_cast<DWORD_PTR>(CTRL_CLOSE_EVENT));
    const HANDLE thread = CreateRemoteThread(process, nullptr, 0, routine, event, 0, nullptr);
    if (!thread) return false;
    CloseHandle(thread);
    return true;
}

}  // namespace wintest
