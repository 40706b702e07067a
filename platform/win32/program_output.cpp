// A windowed program on Windows: joined to the console it was started from, if any, and showing
// the error that ends its start-up in a message box, since a program started from Explorer or the
// Start menu has nowhere else to say it.
#include "platform/program_output.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdint>
#include <cstdio>
#include <thread>

namespace platform {
namespace {

bool descriptor_missing(int fd) {
    const intptr_t handle = _get_osfhandle(fd);
    return handle == -1 || handle == -2;
}

// No standard handle, or one that names nothing (a stale console handle of another process).
bool has_nowhere_to_go(DWORD std_id) {
    const HANDLE handle = GetStdHandle(std_id);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return true;
    SetLastError(NO_ERROR);
    return GetFileType(handle) == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR;
}

// The console's Ctrl+C and Ctrl+Break go to every process joined to it; they are meant for the
// shell, which has its prompt back while the program runs in its own window.
BOOL WINAPI ignore_console_interrupts(DWORD event) {
    return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? TRUE : FALSE;
}

// Points one standard stream at the console: the C runtime's stream and its descriptor (1 or 2).
// (bind_missing_standard_streams, which runs next, gives the system's standard handle the
// descriptor's.)
void join_console(FILE* stream, int fd) {
    std::fflush(stream);
    // Windows' C runtime reopens a stream that never had a descriptor; wine's refuses to, and
    // there the stream stays without one (the descriptor and the handle below still work).
    if (std::freopen("CONOUT$", "w", stream)) {
        const int opened = _fileno(stream);
        if (opened >= 0 && opened != fd) _dup2(opened, fd);
        if (fd == 2) std::setvbuf(stream, nullptr, _IONBF, 0);
    }
    if (descriptor_missing(fd)) {
        const HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        if (console == INVALID_HANDLE_VALUE) return;
        const int opened = _open_osfhandle(reinterpret_cast<intptr_t>(console), _O_TEXT);
        if (opened < 0) {
            CloseHandle(console);
            return;
        }
        if (opened != fd) {
            _dup2(opened, fd);
            _close(opened);
        }
    }
}

// UTF-8 text as UTF-16; text that is not valid UTF-8 is read in the system's code page.
std::wstring widen(const std::string& text) {
    if (text.empty()) return std::wstring();
    const int size = static_cast<int>(text.size());
    UINT code_page = CP_UTF8;
    DWORD flags = MB_ERR_INVALID_CHARS;
    int n = MultiByteToWideChar(code_page, flags, text.data(), size, nullptr, 0);
    if (n <= 0) {
        code_page = CP_ACP;
        flags = 0;
        n = MultiByteToWideChar(code_page, flags, text.data(), size, nullptr, 0);
        if (n <= 0) return std::wstring();
    }
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(code_page, flags, text.data(), size, wide.data(), n);
    return wide;
}

}  // namespace

void attach_parent_console() {
    const bool out_missing = has_nowhere_to_go(STD_OUTPUT_HANDLE);
    const bool err_missing = has_nowhere_to_go(STD_ERROR_HANDLE);
    if (!out_missing && !err_missing) return;
    // A process that already holds a console (one its parent handed over, as wine does for
    // windowed programs too) is refused with ERROR_ACCESS_DENIED and writes to that one; a
    // parent without a console (Explorer) leaves the streams as they are.
    if (!AttachConsole(ATTACH_PARENT_PROCESS) && GetLastError() != ERROR_ACCESS_DENIED) return;
    // Joining a console resets the process's list of console handlers: added afterwards.
    SetConsoleCtrlHandler(ignore_console_interrupts, TRUE);
    if (out_missing) join_console(stdout, 1);
    if (err_missing) join_console(stderr, 2);
}

void show_fatal_error(const std::string& text) {
    const std::wstring wide = widen(text);
    const auto show = [&wide] {
        MessageBoxW(nullptr, wide.c_str(), L"Nudgewell", MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
    };
    // On a thread of its own, so that the box's message loop serves only the box: a window the
    // caller's thread already has (the toolkit's) gets no message from it while the program ends.
    try {
        std::thread(show).join();
    } catch (...) {
        show();
    }
}

}  // namespace platform
