// A windowed program started from a console joins it: this test holds a console of its own, starts
// console_child (a windowed program that joins its parent's console as the real program does) the
// way a console shell starts a windowed program, and reads back what reached the console's screen.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "console_close.h"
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

// A child program beside the test (console_child unless named) started as a console shell starts
// a windowed program whose output is not redirected: no standard handles, or `out` as its
// standard output.
class Child {
public:
    explicit Child(const std::wstring& args, HANDLE out = nullptr, const wchar_t* program = L"console_child.exe") {
        std::wstring command = L"\"" + (own_folder() / program).wstring() + L"\" " + args;
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = out;
        if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, out != nullptr, 0, nullptr, nullptr, &startup,
                            &process_)) {
            ADD_FAILURE() << "the child program did not start: error " << GetLastError();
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

    HANDLE process() const { return process_.hProcess; }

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

// Waits for the condition, with a bound only a hang reaches.
template <typename Condition>
bool wait_for(Condition condition) {
    for (int i = 0; i < 600; ++i) {
        if (condition()) return true;
        Sleep(50);
    }
    return condition();
}

bool key_down(int virtual_key) { return (GetAsyncKeyState(virtual_key) & 0x8000) != 0; }

// A key that a child may leave down when it fails: released on the way out of the test, so that
// no later test finds it held.
class KeyLetGo {
public:
    explicit KeyLetGo(WORD virtual_key) : key_(virtual_key) {}
    ~KeyLetGo() {
        if (!key_down(key_)) return;
        INPUT up{};
        up.type = INPUT_KEYBOARD;
        up.ki.wVk = key_;
        up.ki.dwFlags = KEYEVENTF_KEYUP;
        SendInput(1, &up, sizeof up);
    }
    KeyLetGo(const KeyLetGo&) = delete;
    KeyLetGo& operator=(const KeyLetGo&) = delete;

private:
    WORD key_;
};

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

// Closing the console the program joined is a request to end it, as SIGHUP is on Linux: the key
// the keyboard device holds goes up first, the request is logged by its name, and the program
// ends by itself with the status Windows gives any process that its console's close ends, also
// when its orderly end never returns (the request's bound ends it then). (The system's default
// answer ends the process at once: no key let go, no line.)
TEST(WindowedProgramConsole, ClosingTheConsoleLetsTheKeysGoLogsAndEndsTheProgram) {
    struct Row {
        const char* what;
        const wchar_t* mode;
    };
    const Row rows[] = {
        {"the orderly end returns", L""},
        {"the orderly end never returns", L" stuck"},
    };
    OwnConsole console;
    ASSERT_TRUE(console.ok()) << "no console could be made: error " << GetLastError();
    const WORD held_key = 'Q';  // the key of the 'q' console_close_child holds
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TempDir dir("console_close");
        const std::wstring name = L"nudgewell-console-close-" + std::to_wstring(GetCurrentProcessId());
        const HANDLE holding = CreateEventW(nullptr, TRUE, FALSE, name.c_str());
        KeyLetGo let_go(held_key);
        {
            Child child(L"\"" + dir.path.wstring() + L"\" " + name + row.mode, nullptr, L"console_close_child.exe");
            ASSERT_EQ(WaitForSingleObject(holding, 60000), WAIT_OBJECT_0) << "the child never held its key";
            ASSERT_TRUE(wait_for([&] { return key_down(held_key); }))
                << "the system does not show the child's key down";
            ASSERT_TRUE(wintest::send_console_close(child.process()))
                << "the close could not be sent: error " << GetLastError();
            const DWORD status = child.status();
            EXPECT_EQ(status, STATUS_CONTROL_C_EXIT) << "ended with status 0x" << std::hex << status;
            EXPECT_TRUE(wait_for([&] { return !key_down(held_key); })) << "the key the program held is still down";
        }
        CloseHandle(holding);
        const fs::path log_file = dir.path / "logs" / "nudgewell.log";
        const std::string log = fs::exists(log_file) ? wintest::read_bytes(log_file) : std::string();
        const std::regex line("WARNING [0-9-]+ [0-9:]+ - __main__ - "
                              "CTRL_CLOSE_EVENT received - stopping automation and ending the process");
        EXPECT_TRUE(std::regex_search(log, line)) << "the request is not in the log:\n" << log;
    }
}
