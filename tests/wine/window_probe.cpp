// A small Windows program that the tests of the real program run beside it under wine, to read
// what a Windows user would see of it from outside the process: its top-level windows and the
// text in them, the keys the system holds down, the pointer, and to close the window as the
// title bar does.
//
//   window_probe info TITLE     the window titled TITLE: "client W H", "origin X Y" (the client
//                               area's top-left on the screen), "visible 0|1", "minimised 0|1";
//                               exit 1 when no such window exists
//   window_probe windows        the titles of the visible top-level windows with a title, a line each
//   window_probe close TITLE    posts the close message the title bar's close button sends
//   window_probe text TITLE     the texts of the window's controls, each followed by a line
//                               break (a message box: its message and its button)
//   window_probe keys           "keys down:" and the virtual-key codes held down; exit 1 if any
//   window_probe close-console TITLE
//                               the close of its console, as Windows sends it, to the program
//                               whose window is titled TITLE; then "exit status 0x…" once it has
//                               ended; exit 1 when it could not be sent or the program still runs
//                               after 60 s
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "console_close.h"

namespace {

std::wstring widen(const char* text) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    std::wstring out(n > 0 ? n - 1 : 0, L'\0');
    if (n > 1) MultiByteToWideChar(CP_UTF8, 0, text, -1, out.data(), n);
    return out;
}

// The visible-or-not top-level window whose title is exactly the text; null when none.
HWND find_window(const std::wstring& title) {
    struct Search {
        const std::wstring* title;
        HWND found;
    } search{&title, nullptr};
    EnumWindows(
        [](HWND w, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            wchar_t text[256] = {};
            GetWindowTextW(w, text, 256);
            if (*s->title == text) {
                s->found = w;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

void print_utf8(const wchar_t* text) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string utf8(n > 0 ? n - 1 : 0, '\0');
    if (n > 1) WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), n, nullptr, nullptr);
    std::printf("%s\n", utf8.c_str());
}

int usage() {
    std::fputs("usage: window_probe info TITLE | windows | close TITLE | close-console TITLE | text TITLE | keys\n",
               stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::string command = argv[1];
    if (command == "keys") {
        std::printf("keys down:");
        int down = 0;
        for (int vk = 1; vk < 255; ++vk) {
            if (GetAsyncKeyState(vk) & 0x8000) {
                std::printf(" %d", vk);
                ++down;
            }
        }
        std::printf("\n");
        return down ? 1 : 0;
    }
    if (command == "windows") {
        EnumWindows(
            [](HWND w, LPARAM) -> BOOL {
                wchar_t text[256] = {};
                if (IsWindowVisible(w) && GetWindowTextW(w, text, 256) > 0) {
                    char utf8[1024] = {};
                    WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof utf8, nullptr, nullptr);
                    std::printf("%s\n", utf8);
                }
                return TRUE;
            },
            0);
        return 0;
    }
    if (argc < 3) return usage();
    const HWND w = find_window(widen(argv[2]));
    if (!w) {
        std::fprintf(stderr, "window_probe: no window titled \"%s\"\n", argv[2]);
        return 1;
    }
    if (command == "close") return PostMessageW(w, WM_CLOSE, 0, 0) ? 0 : 1;
    if (command == "close-console") {
        DWORD id = 0;
        GetWindowThreadProcessId(w, &id);
        const HANDLE process = OpenProcess(PROCESS_CREATE_THREAD | PROCESS_QUERY_INFORMATION | PROCESS_VM_OPERATION |
                                               PROCESS_VM_READ | PROCESS_VM_WRITE | SYNCHRONIZE,
                                           FALSE, id);
        if (!process || !wintest::send_console_close(process)) {
            std::fprintf(stderr, "window_probe: the close could not be sent: error %lu\n", GetLastError());
            return 1;
        }
        if (WaitForSingleObject(process, 60000) != WAIT_OBJECT_0) {
            std::fprintf(stderr, "window_probe: the program still runs\n");
            return 1;
        }
        DWORD status = 0;
        GetExitCodeProcess(process, &status);
        std::printf("exit status 0x%08lX\n", status);
        return 0;
    }
    if (command == "text") {
        EnumChildWindows(
            w,
            [](HWND child, LPARAM) -> BOOL {
                wchar_t text[4096] = {};
                if (GetWindowTextW(child, text, 4096) > 0) print_utf8(text);
                return TRUE;
            },
            0);
        return 0;
    }
    if (command != "info") return usage();
    RECT client{};
    GetClientRect(w, &client);
    POINT origin{0, 0};
    ClientToScreen(w, &origin);
    std::printf("client %ld %ld\n", client.right - client.left, client.bottom - client.top);
    std::printf("origin %ld %ld\n", origin.x, origin.y);
    std::printf("visible %d\n", IsWindowVisible(w) ? 1 : 0);
    std::printf("minimised %d\n", IsIconic(w) ? 1 : 0);
    return 0;
}
