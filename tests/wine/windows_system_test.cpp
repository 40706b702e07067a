// The Windows system services on the real Windows API: registry, known folders, durable writes,
// the atomic replace, reading only regular files, standard streams and the precise sleep.
#include <gtest/gtest.h>

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <thread>
#include <vector>

#include "core/durable_file.h"
#include "fakes/temp_dir.h"
#include "platform/files.h"
#include "platform/system.h"
#include "windows_test_support.h"

namespace fs = std::filesystem;
using fakes::TempDir;
using wintest::CurrentUserValue;
using wintest::HeldFile;
using wintest::read_bytes;
using wintest::write_bytes;

namespace {

// Reads the variable through the wide-character runtime, so a profile path outside the ANSI code
// page comes back intact; an unset variable gives an empty path, which the tests assert against
// before any comparison.
fs::path env_path(const wchar_t* name) {
    const wchar_t* v = _wgetenv(name);
    return v ? fs::path(v) : fs::path();
}

// The subkey under HKEY_CURRENT_USER that the registry tests write into; each CurrentUserValue
// puts its one value back, or deletes it, when it goes out of scope.
const std::wstring kTestKey = L"Software\\Varnel\\Nudgewell tests";

}  // namespace

TEST(WindowsSystem, NamesTheRealReleaseNotTheCompatibilityOne) {
    EXPECT_EQ(platform::system_name(), "Windows");
    // The lane's prefix answers as Windows 10, which GetVersionEx reports as 6.2 ("8") to a
    // program without a compatibility manifest.
    EXPECT_EQ(platform::system_release(), "10");
}

// Each case stores a different kind of value under the same name, and the case's expected result
// says what read_current_user_dword must make of it: a DWORD reads as itself even with all 32 bits
// set, a QWORD only when it fits in 32 bits (5 does, 0x100000001 needs 33), and text, binary bytes
// or a deleted value read as nothing.
TEST(WindowsRegistry, ReadsOnlyDwordSizedNumbersUnderTheCurrentUser) {
    struct Case {
        const char* what;
        void (*set)(CurrentUserValue&);
        std::optional<std::uint32_t> expected;
    };
    const Case cases[] = {
        {"dword 1", [](CurrentUserValue& v) { v.set_dword(1); }, 1u},
        {"dword 0", [](CurrentUserValue& v) { v.set_dword(0); }, 0u},
        {"dword with the high bit", [](CurrentUserValue& v) { v.set_dword(0xFFFFFFFFu); }, 0xFFFFFFFFu},
        {"small qword", [](CurrentUserValue& v) { v.set_qword(5); }, 5u},
        {"qword beyond 32 bits", [](CurrentUserValue& v) { v.set_qword(0x100000001ull); }, std::nullopt},
        {"text \"1\"", [](CurrentUserValue& v) { v.set_text(L"1"); }, std::nullopt},
        {"four binary bytes",
         [](CurrentUserValue& v) {
             // Four bytes, the size of a DWORD, yet still expected to read as nothing: the value's
             // type decides, not its length.
             const BYTE b[4] = {1, 0, 0, 0};
             v.set_raw(REG_BINARY, b, 4);
         },
         std::nullopt},
        {"deleted", [](CurrentUserValue& v) { v.remove(); }, std::nullopt},
    };
    // One CurrentUserValue serves every case, so the state from before the test is restored once,
    // at the end, whatever the last case left behind.
    CurrentUserValue value(kTestKey, L"Value");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.set(value);
        // The reader takes a narrow path while the helper takes a wide one; both spellings must
        // name the same key as kTestKey.
        EXPECT_EQ(platform::read_current_user_dword("Software\\Varnel\\Nudgewell tests", "Value"), c.expected);
    }
    // A key that does not exist gives nullopt rather than an exception.
    EXPECT_EQ(platform::read_current_user_dword("Software\\Varnel\\No such key", "Value"), std::nullopt);
    EXPECT_EQ(platform::read_current_user_dword("Software\\Varnel\\\xff\xfe", "Value"), std::nullopt);
}

TEST(WindowsRegistry, KeyAndValueNamesAreUtf8) {
    // "Réglages Ω" and "Wert ü" as the system stores them (UTF-16) and as the core passes them.
    CurrentUserValue value(kTestKey + L"\\R\u00e9glages \u03a9", L"Wert \u00fc");
    value.set_dword(42);
    EXPECT_EQ(platform::read_current_user_dword("Software\\Varnel\\Nudgewell tests\\R\xc3\xa9glages \xce\xa9",
                                                "Wert \xc3\xbc"),
              42u);
}

// fs::equivalent compares the folders the paths resolve to, so two spellings of one folder still
// match; APPDATA names the roaming folder, which the result must not be.
TEST(WindowsKnownFolders, LocalAppDataIsTheUsersLocalNotRoamingFolder) {
    const auto local = platform::local_app_data_folder();
    ASSERT_TRUE(local.has_value());
    EXPECT_TRUE(fs::is_directory(*local));
    ASSERT_FALSE(env_path(L"LOCALAPPDATA").empty());
    EXPECT_TRUE(fs::equivalent(*local, env_path(L"LOCALAPPDATA")));
    EXPECT_FALSE(fs::equivalent(*local, env_path(L"APPDATA")));
    // In a standard profile: <profile>\AppData\Local.
    EXPECT_TRUE(fs::equivalent(local->parent_path().parent_path(), env_path(L"USERPROFILE")));
}

TEST(WindowsKnownFolders, HomeIsTheProfileTheEnvironmentNames) {
    const fs::path profile = env_path(L"USERPROFILE");
    ASSERT_FALSE(profile.empty());
    EXPECT_TRUE(fs::equivalent(platform::home_folder(), profile));

    // USERPROFILE is pointed at a temporary folder to show that home_folder reads the variable at
    // the time of each call.
    TempDir elsewhere{"home"};
    ASSERT_EQ(_wputenv_s(L"USERPROFILE", elsewhere.path.c_str()), 0);
    const fs::path moved = platform::home_folder();
    // The real profile is put back before the comparison is reported, so later tests see it
    // whatever the result.
    _wputenv_s(L"USERPROFILE", profile.c_str());
    EXPECT_EQ(moved, elsewhere.path);
}

TEST(WindowsDurableWrite, WritesExactlyTheBytesGiven) {
    TempDir dir{"durable"};
    // The length 19 also takes in the literal's terminating NUL, so the content holds two NULs, a
    // bare LF beside CR LF, and two high bytes at the end; text-mode translation or stopping at a
    // NUL would change what is read back.
    const std::string bytes = std::string("{\r\n  \"a\": 1\n}\0tail", 19) + "\xce\xa9";
    const fs::path file = dir.path / L"pr\u00e9f\u00e9rences \u03a9.json";  // not in the ANSI code page
    write_durably(platform::system_file_system(), file, bytes);
    EXPECT_EQ(read_bytes(file), bytes);

    // A shorter write leaves nothing of the longer one behind.
    write_durably(platform::system_file_system(), file, "{}");
    EXPECT_EQ(read_bytes(file), "{}");
}

TEST(WindowsDurableWrite, ReportsTheSystemsError) {
    TempDir dir{"durable"};
    try {
        // The parent folder is missing, so the system call itself fails; the thrown error must
        // carry the Windows code as its value and name the file in its message.
        write_durably(platform::system_file_system(), dir.path / "missing folder" / "file.json", "{}");
        FAIL() << "writing into a missing folder succeeded";
    } catch (const std::system_error& e) {
        EXPECT_EQ(e.code().value(), ERROR_PATH_NOT_FOUND) << e.what();
        EXPECT_NE(std::string(e.what()).find("file.json"), std::string::npos) << e.what();
    }
}

// The rename is run twice, once with no target and once over an existing one; each time the target
// must hold the source's bytes and the source must be gone.
TEST(WindowsReplaceFile, ReplacesTheTargetAndConsumesTheSource) {
    TempDir dir{"replace"};
    const fs::path from = dir.path / "preferences.json.tmp", to = dir.path / "preferences.json";
    write_bytes(from, "first");
    platform::system_file_system().rename(from, to);  // no target yet
    EXPECT_EQ(read_bytes(to), "first");
    EXPECT_FALSE(fs::exists(from));

    write_bytes(from, "second");
    platform::system_file_system().rename(from, to);  // over an existing file
    EXPECT_EQ(read_bytes(to), "second");
    EXPECT_FALSE(fs::exists(from));
}

// One holder shares nothing and the other lets only other readers in; neither permits the target
// to be replaced, so rename must throw a sharing or access error and leave both files as they
// were.
TEST(WindowsReplaceFile, FailsWhileAnotherProgramHoldsTheTargetAndKeepsItsBytes) {
    const struct {
        const char* what;
        DWORD share;
    } holders[] = {{"held without sharing", 0}, {"held by a reader", FILE_SHARE_READ}};
    for (const auto& h : holders) {
        SCOPED_TRACE(h.what);
        TempDir dir{"replace"};
        const fs::path from = dir.path / "new.tmp", to = dir.path / "preferences.json";
        write_bytes(to, "old");
        write_bytes(from, "new");
        {
            HeldFile held(to, h.share);
            try {
                platform::system_file_system().rename(from, to);
                ADD_FAILURE() << "replaced a file that another program holds open";
            } catch (const std::system_error& e) {
                const int code = e.code().value();
                EXPECT_TRUE(code == ERROR_SHARING_VIOLATION || code == ERROR_ACCESS_DENIED) << e.what();
            }
        }
        EXPECT_EQ(read_bytes(to), "old");
        EXPECT_EQ(read_bytes(from), "new");  // the caller decides what becomes of it
    }
}

// The target is held without sharing and freed 40 ms later on another thread; rename must not give
// up at the first sharing error but succeed once the hold ends.
TEST(WindowsReplaceFile, RidesOutABriefHold) {
    TempDir dir{"replace"};
    const fs::path from = dir.path / "new.tmp", to = dir.path / "preferences.json";
    write_bytes(to, "old");
    write_bytes(from, "new");
    HeldFile held(to, 0);
    std::thread scanner([&held] {
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        held.release();
    });
    EXPECT_NO_THROW(platform::system_file_system().rename(from, to));
    // Joined before the check, and in any case before held is destroyed, since the thread uses it
    // by reference.
    scanner.join();
    EXPECT_EQ(read_bytes(to), "new");
}

// Only a regular file of bounded size is read; a device, a pipe or a folder is refused at once,
// without waiting for anything to be written to it.
TEST(WindowsReadRegularFile, ReadsOnlyRegularFilesWithinTheBound) {
    TempDir dir{"read"};
    const fs::path plain = dir.path / L"pr\u00e9f\u00e9rences.json";
    // Five bytes with a NUL inside; a bound of 5 reads them all and a bound of 4 refuses, so a
    // file exactly at the bound is accepted.
    write_bytes(plain, std::string("{\r\n\0}", 5));
    EXPECT_EQ(platform::read_regular_file(plain, 5), std::string("{\r\n\0}", 5));
    try {
        platform::read_regular_file(plain, 4);
        ADD_FAILURE() << "read a file larger than the bound";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("larger than 4 bytes"), std::string::npos) << e.what();
    }

    // A pipe with a server that never writes: an ordinary read would wait for ever.
    const std::wstring pipe_name = L"\\\\.\\pipe\\nudgewell-read-test-" + std::to_wstring(GetCurrentProcessId());
    // A single-instance pipe that nobody ever connects to or writes into, kept open while its path
    // is tried.
    HANDLE server = CreateNamedPipeW(pipe_name.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096,
                                     0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE) << GetLastError();
    // The null device, the pipe and a folder: none is a regular file, and each must be refused.
    const fs::path refused[] = {fs::path(L"NUL"), fs::path(pipe_name), dir.path};
    for (const fs::path& path : refused) {
        SCOPED_TRACE(path.string());
        const auto began = std::chrono::steady_clock::now();
        EXPECT_ANY_THROW(platform::read_regular_file(path, 1 << 20));
        // A read that waited for data would hang here; the 20 s bound also catches one that gives
        // up only after a long timeout.
        EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(20));
    }
    CloseHandle(server);
}

TEST(WindowsStandardStreams, ClosedStreamsAreBoundToTheNullDevice) {
    struct Stream {
        int fd;
        DWORD std_id;
    };
    // Each CRT descriptor paired with the Win32 standard handle it must agree with after binding.
    const Stream streams[] = {{0, STD_INPUT_HANDLE}, {1, STD_OUTPUT_HANDLE}, {2, STD_ERROR_HANDLE}};
    for (const Stream& s : streams) {
        // A stream goes missing in two ways: its descriptor is closed, or only its Win32 handle is
        // made invalid while the descriptor stays open.
        for (bool close_descriptor : {true, false}) {
            SCOPED_TRACE("descriptor " + std::to_string(s.fd) + (close_descriptor ? " closed" : ", handle cleared"));
            // Buffered output is flushed first so it reaches the real stream, not whatever
            // replaces it.
            std::fflush(nullptr);
            // The duplicate keeps the real stream open so it can be restored at the end.
            const int saved = _dup(s.fd);
            ASSERT_GE(saved, 0);
            if (close_descriptor) {
                _close(s.fd);  // clears the standard handle too
            } else {
                SetStdHandle(s.std_id, INVALID_HANDLE_VALUE);
            }
            // Confirms the setup really removed the stream; otherwise the checks below would prove
            // nothing.
            const bool missing_before = GetStdHandle(s.std_id) == nullptr || GetStdHandle(s.std_id) == INVALID_HANDLE_VALUE;

            platform::bind_missing_standard_streams();

            const HANDLE std_handle = GetStdHandle(s.std_id);
            // After binding, the descriptor's OS handle must be the same handle as the Win32
            // standard handle.
            const intptr_t fd_handle = _get_osfhandle(s.fd);
            const DWORD type = GetFileType(std_handle);
            int io = -1;
            char c = 0;
            // io stays -1 unless the descriptor was closed; then the null device must give 0 bytes
            // on input and accept 1 byte on output.
            if (close_descriptor) {
                if (s.fd == 0) io = _read(0, &c, 1);  // the null device reads as empty
                else io = _write(s.fd, "x", 1);
            }
            // For descriptor 0 stderr is named here, but stream_ok short-circuits on fd 0, so
            // nothing is written to it.
            FILE* stream = s.fd == 1 ? stdout : stderr;
            const bool stream_ok = s.fd == 0 || !close_descriptor ||
                                   (std::fputs("x", stream) >= 0 && std::fflush(stream) == 0);

            // Put the real stream back before reporting anything.
            _dup2(saved, s.fd);
            _close(saved);
            // Re-points the Win32 handle at the restored descriptor, which matters in the case
            // where only that handle was cleared.
            SetStdHandle(s.std_id, reinterpret_cast<HANDLE>(_get_osfhandle(s.fd)));

            EXPECT_TRUE(missing_before);
            EXPECT_EQ(reinterpret_cast<HANDLE>(fd_handle), std_handle);
            if (close_descriptor) {
                // GetFileType reports the null device as a character device.
                EXPECT_EQ(type, static_cast<DWORD>(FILE_TYPE_CHAR));
                EXPECT_EQ(io, s.fd == 0 ? 0 : 1);
            }
            EXPECT_TRUE(stream_ok);
        }
    }
}

TEST(WindowsStandardStreams, OpenStreamsAreLeftAlone) {
    // With all three streams present, binding must change neither the Win32 handles nor the
    // descriptors' OS handles.
    const DWORD ids[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    HANDLE before[3];
    intptr_t fds_before[3];
    for (int i = 0; i < 3; ++i) {
        before[i] = GetStdHandle(ids[i]);
        fds_before[i] = _get_osfhandle(i);
    }
    platform::bind_missing_standard_streams();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(GetStdHandle(ids[i]), before[i]) << i;
        EXPECT_EQ(_get_osfhandle(i), fds_before[i]) << i;
    }
}

TEST(WindowsPreciseSleep, ShortSleepsAreNeitherCutShortNorRoundedUpToTheTick) {
    using clock = std::chrono::steady_clock;
    // An odd count, so after sorting lengths[n / 2], index 25, is the exact median.
    constexpr int n = 51;
    std::vector<double> lengths;
    for (int i = 0; i < n; ++i) {
        const auto start = clock::now();
        // 0.002 is in seconds, 2 ms; the minimum of 1.9 leaves 0.1 ms for clock resolution.
        platform::precise_sleep(0.002);
        lengths.push_back(std::chrono::duration<double, std::milli>(clock::now() - start).count());
    }
    std::sort(lengths.begin(), lengths.end());
    // The system's default tick is 15.6 ms; a sleep on it lasts well above 10 ms on Windows.
    // (wine's plain Sleep is already precise, so here this bound guards units and rounding.) The
    // median, since on a busy machine some sleeps wake late however they wait.
    EXPECT_GE(lengths.front(), 1.9);
    EXPECT_LT(lengths[n / 2], 10.0);

    const auto start = clock::now();
    platform::precise_sleep(0.05);
    const double ms = std::chrono::duration<double, std::milli>(clock::now() - start).count();
    // 50 ms asked, 49.9 accepted, with the same 0.1 ms allowance.
    EXPECT_GE(ms, 49.9);
    EXPECT_LT(ms, 5000.0);  // a wait of the right unit, however late it wakes
}

TEST(WindowsPreciseSleep, NothingToWaitReturnsAtOnce) {
    const auto start = std::chrono::steady_clock::now();
    // Zero, a negative value and NaN all mean nothing to wait; together they must take well under
    // 2 s, which catches any of them taken as a long wait.
    platform::precise_sleep(0);
    platform::precise_sleep(-1);
    platform::precise_sleep(std::numeric_limits<double>::quiet_NaN());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}
