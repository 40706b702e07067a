// A windowed program started from a console joins it: this test holds a console of its own, starts
// console_child (a windowed program that joins its parent's console as the real program does) the
// way a console shell starts a windowed program, and reads back what reached the console's screen.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "fakes/temp_dir.h"
#include "windows_test_support.h"

namespace fs = std::filesystem;
using fakes::TempDir;

namespace {

fs::path own_folder() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return fs::path(path).parent_path();
}

// The console this process holds for its cases (made once: under wine, giving a console up
// again can hang); each case starts on an empty screen. The standard handles the test itself
// writes to stay as they were.
class OwnConsole {
public:
    OwnConsole() {
        static const bool made = [] {
            const DWORD ids[3] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
            HANDLE saved[3];
            for (int i = 0; i < 3; ++i) saved[i] = GetStdHandle(ids[i]);
            FreeConsole();
            const bool ok = AllocConsole() != FALSE;
            for (int i = 0; i < 3; ++i) SetStdHandle(ids[i], saved[i]);
            return ok;
        }();
        ok_ = made;
        if (ok_) clear();
    }
    ~OwnConsole() {
        if (screen_ != INVALID_HANDLE_VALUE) CloseHandle(screen_);
    }
    OwnConsole(const OwnConsole&) = delete;
    OwnConsole& operator=(const OwnConsole&) = delete;

    bool ok() const { return ok_ && screen_ != INVALID_HANDLE_VALUE; }

    // The console screen's lines up to the cursor, trailing blanks cut.
    std::string screen() const {
        CONSOLE_SCREEN_BUFFER_INFO info{};
        if (!GetConsoleScreenBufferInfo(screen_, &info)) return "(the console screen cannot be read)";
        std::string text;
        std::vector<wchar_t> line(static_cast<std::size_t>(info.dwSize.X));
        for (SHORT y = 0; y <= info.dwCursorPosition.Y; ++y) {
            DWORD got = 0;
            ReadConsoleOutputCharacterW(screen_, line.data(), static_cast<DWORD>(line.size()), COORD{0, y}, &got);
            std::wstring row(line.data(), got);
            row.erase(row.find_last_not_of(L' ') + 1);
            for (wchar_t c : row) text += c < 0x80 ? static_cast<char>(c) : '?';
            text += '\n';
        }
        return text;
    }

private:
    void clear() {
        screen_ = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
        CONSOLE_SCREEN_BUFFER_INFO info{};
        if (screen_ == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(screen_, &info)) return;
        DWORD written = 0;
        FillConsoleOutputCharacterW(screen_, L' ', static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y),
                                    COORD{0, 0}, &written);
        SetConsoleCursorPosition(screen_, COORD{0, 0});
    }

    bool ok_ = false;
    HANDLE screen_ = INVALID_HANDLE_VALUE;
};

// console_child started as a console shell starts a windowed program whose output is not
// redirected: no standard handles, or `out` as its standard output.
class Child {
public:
    explicit Child(const std::wstring& args, HANDLE out = nullptr) {
        std::wstring command = L"\"" + (own_folder() / L"console_child.exe").wstring() + L"\" " + args;
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = out;
        if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, out != nullptr, 0, nullptr, nullptr, &startup,
                            &process_)) {
            ADD_FAILURE() << "console_child.exe did not start: error " << GetLastError();
        }
    }
    ~Child() {
        if (!process_.hProcess) return;
        if (WaitForSingleObject(process_.hProcess, 0) != WAIT_OBJECT_0) TerminateProcess(process_.hProcess, 253);
        CloseHandle(process_.hThread);
        CloseHandle(process_.hProcess);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // Its exit status once it has ended; 254 when it is still running after `ms`.
    DWORD status(DWORD ms = 60000) const {
        DWORD code = 255;
        if (!process_.hProcess) return code;
        if (WaitForSingleObject(process_.hProcess, ms) != WAIT_OBJECT_0) return 254;
        GetExitCodeProcess(process_.hProcess, &code);
        return code;
    }

private:
    PROCESS_INFORMATION process_{};
};

DWORD run_child(HANDLE out = nullptr) { return Child(L"", out).status(); }

// Waits for the text on the console's screen, with a bound only a hang reaches.
bool wait_for_screen(const OwnConsole& console, const char* text) {
    for (int i = 0; i < 600; ++i) {
        if (console.screen().find(text) != std::string::npos) return true;
        Sleep(100);
    }
    return false;
}

bool holds(const std::string& text, const char* line) { return text.find(line) != std::string::npos; }

}  // namespace

// Neither stream redirected: both reach the console, through the system's handle and the C
// runtime's descriptor alike. (The C runtime's stream cannot be checked here: wine's refuses to
// reopen a stream that started without a descriptor, which Windows' own reopens.)
TEST(WindowedProgramConsole, StreamsWithNowhereToGoReachTheParentsConsole) {
    OwnConsole console;
    ASSERT_TRUE(console.ok()) << "no console could be made: error " << GetLastError();
    EXPECT_EQ(run_child(), 0u);
    const std::string screen = console.screen();
    for (const char* line : {"out by handle", "out by descriptor", "err by handle", "err by descriptor"}) {
        EXPECT_TRUE(holds(screen, line)) << "missing \"" << line << "\" on the console:\n" << screen;
    }
}

// Standard output redirected to a file (`glidestone --help > help.txt`): it stays there, every
// way of writing to it included; only standard error joins the console.
TEST(WindowedProgramConsole, ARedirectedStreamIsLeftWhereItGoes) {
    TempDir dir("console");
    const fs::path file = dir.path / "out.txt";
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const HANDLE out = CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(out, INVALID_HANDLE_VALUE);
    OwnConsole console;
    ASSERT_TRUE(console.ok()) << "no console could be made: error " << GetLastError();
    EXPECT_EQ(run_child(out), 0u);
    CloseHandle(out);
    const std::string written = wintest::read_bytes(file);
    const std::string screen = console.screen();
    for (const char* line : {"out by handle", "out by descriptor", "out by stream"}) {
        EXPECT_TRUE(holds(written, line)) << "missing \"" << line << "\" in the file:\n" << written;
    }
    EXPECT_FALSE(holds(screen, "out by")) << "standard output reached the console:\n" << screen;
    EXPECT_TRUE(holds(screen, "err by handle")) << screen;
}

// Ctrl+C typed in the console is for the shell, which has its prompt back: the program joined to
// that console goes on (the console's default would end it at once, with no orderly end).
TEST(WindowedProgramConsole, CtrlCInTheConsoleDoesNotEndTheProgram) {
    OwnConsole console;
    ASSERT_TRUE(console.ok()) << "no console could be made: error " << GetLastError();
    static HANDLE interrupted = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ResetEvent(interrupted);
    // This process takes the interrupt too (a handler of its own; ignoring it outright would be
    // inherited by the child).
    const auto take = [](DWORD event) -> BOOL {
        if (event != CTRL_C_EVENT) return FALSE;
        SetEvent(interrupted);
        return TRUE;
    };
    SetConsoleCtrlHandler(take, TRUE);
    const std::wstring name = L"nudgewell-console-test-" + std::to_wstring(GetCurrentProcessId());
    const HANDLE go_on = CreateEventW(nullptr, TRUE, FALSE, name.c_str());
    {
        Child child(name);
        ASSERT_TRUE(wait_for_screen(console, "err by descriptor")) << console.screen();
        ASSERT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) << GetLastError();
        EXPECT_EQ(WaitForSingleObject(interrupted, 60000), WAIT_OBJECT_0) << "the interrupt never came";
        // The child's own handler runs on a thread the console starts in it; give it time to end
        // the child where nothing stops it.
        EXPECT_EQ(child.status(2000), 254u) << "Ctrl+C ended the program";
        SetEvent(go_on);
        EXPECT_EQ(child.status(), 0u);
    }
    EXPECT_TRUE(holds(console.screen(), "still running")) << console.screen();
    SetConsoleCtrlHandler(take, FALSE);
    CloseHandle(go_on);
}
