// The operating-system services the core needs, on the Windows API.
#include "platform/system.h"

#include <windows.h>
#include <shlobj.h>
#include <knownfolders.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <system_error>
#include <thread>

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace platform {
namespace {

// UTF-8 to UTF-16; nullopt when the text is not valid UTF-8.
std::optional<std::wstring> widen(const std::string& text) {
    if (text.empty()) return std::wstring();
    const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                      static_cast<int>(text.size()), nullptr, 0);
    if (n <= 0) return std::nullopt;
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                        wide.data(), n);
    return wide;
}

// The true version of the running system: GetVersionEx reports an older one to programs
// without a compatibility manifest.
std::optional<RTL_OSVERSIONINFOW> real_version() {
    using RtlGetVersionFn = LONG(WINAPI*)(PRTL_OSVERSIONINFOW);
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (!ntdll) return std::nullopt;
    auto fn = reinterpret_cast<RtlGetVersionFn>(
        reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")));
    if (!fn) return std::nullopt;
    RTL_OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof(info);
    if (fn(&info) != 0) return std::nullopt;
    return info;
}

std::optional<std::filesystem::path> known_folder(REFKNOWNFOLDERID id) {
    PWSTR raw = nullptr;
    const HRESULT hr = SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &raw);
    std::optional<std::filesystem::path> folder;
    if (SUCCEEDED(hr) && raw) folder = std::filesystem::path(std::wstring(raw));
    CoTaskMemFree(raw);
    return folder;
}

}  // namespace

std::string system_name() { return "Windows"; }

// The release as the system names itself: "10", "11", "8.1", "7"...
std::string system_release() {
    const auto v = real_version();
    if (!v) return "";
    const DWORD major = v->dwMajorVersion, minor = v->dwMinorVersion;
    if (major == 10 && minor == 0) return v->dwBuildNumber >= 22000 ? "11" : "10";
    if (major == 6) {
        switch (minor) {
            case 0: return "Vista";
            case 1: return "7";
            case 2: return "8";
            case 3: return "8.1";
            default: break;
        }
    }
    return std::to_string(major) + "." + std::to_string(minor);
}

// "~" on Windows: USERPROFILE as the user's environment gives it, else the profile folder.
std::filesystem::path home_folder() {
    if (const wchar_t* env = _wgetenv(L"USERPROFILE"); env && *env) return std::filesystem::path(env);
    if (auto profile = known_folder(FOLDERID_Profile)) return *profile;
    throw std::runtime_error("the user's profile folder cannot be found");
}

std::optional<std::filesystem::path> local_app_data_folder() { return known_folder(FOLDERID_LocalAppData); }

std::optional<std::uint32_t> read_current_user_dword(const std::string& subkey, const std::string& value) {
    const auto wide_subkey = widen(subkey);
    const auto wide_value = widen(value);
    if (!wide_subkey || !wide_value) return std::nullopt;

    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, wide_subkey->c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    DWORD type = 0;
    unsigned char data[8] = {};
    DWORD size = sizeof(data);
    const LSTATUS status = RegQueryValueExW(key, wide_value->c_str(), nullptr, &type, data, &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS) return std::nullopt;

    if (type == REG_DWORD && size == 4) {
        DWORD v;
        std::memcpy(&v, data, 4);
        return v;
    }
    if (type == REG_QWORD && size == 8) {
        ULONGLONG v;
        std::memcpy(&v, data, 8);
        if (v <= std::numeric_limits<std::uint32_t>::max()) return static_cast<std::uint32_t>(v);
    }
    return std::nullopt;
}

const char* line_ending() { return "\r\n"; }

// A program started without a console (or with its streams closed) has no standard handles;
// writes to them would fail or hit invalid descriptors. Give each missing one the null device,
// both as the system's standard handle and as the C runtime's descriptor and stream.
void bind_missing_standard_streams() {
    struct Stream {
        DWORD std_id;
        int fd;
        FILE* file;
        int flags;
        const char* mode;
    };
    const Stream streams[] = {
        {STD_INPUT_HANDLE, 0, stdin, _O_RDONLY, "r"},
        {STD_OUTPUT_HANDLE, 1, stdout, _O_WRONLY, "w"},
        {STD_ERROR_HANDLE, 2, stderr, _O_WRONLY, "w"},
    };
    for (const Stream& s : streams) {
        const HANDLE std_handle = GetStdHandle(s.std_id);
        const bool std_missing = std_handle == nullptr || std_handle == INVALID_HANDLE_VALUE;
        const intptr_t os_handle = _get_osfhandle(s.fd);
        const bool fd_missing = os_handle == -1 || os_handle == -2;

        if (fd_missing) {
            // Streams are mended in descriptor order, so the lowest free descriptor, which a new
            // open takes, is this stream's own.
            if (_fileno(s.file) != s.fd) {
                FILE* reopened = std::freopen("NUL", s.mode, s.file);
                (void)reopened;
            }
            const intptr_t now = _get_osfhandle(s.fd);
            if (now == -1 || now == -2) {
                const int nul = _open("NUL", s.flags | _O_BINARY);
                if (nul >= 0 && nul != s.fd) {
                    _dup2(nul, s.fd);
                    _close(nul);
                }
            }
        }
        if (std_missing || fd_missing) {
            const intptr_t bound = _get_osfhandle(s.fd);
            if (bound != -1 && bound != -2) SetStdHandle(s.std_id, reinterpret_cast<HANDLE>(bound));
        }
    }
}

// A waitable timer wakes within about a millisecond when the system offers high resolution;
// Sleep() would round up to the scheduler's tick (15.6 ms by default).
void precise_sleep(double seconds) {
    if (!(seconds > 0)) return;
    const double ticks = std::ceil(seconds * 1e7);  // 100 ns units
    const LONGLONG due = ticks > 9.0e18 ? std::numeric_limits<LONGLONG>::max() : static_cast<LONGLONG>(ticks);

    HANDLE timer = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
    if (!timer) timer = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
    if (timer) {
        LARGE_INTEGER when;
        when.QuadPart = -due;  // negative: relative to now
        if (SetWaitableTimer(timer, &when, 0, nullptr, nullptr, FALSE)) {
            const DWORD r = WaitForSingleObject(timer, INFINITE);
            CloseHandle(timer);
            if (r == WAIT_OBJECT_0) return;
        } else {
            CloseHandle(timer);
        }
    }
    // No timer could be used: the standard library's sleep still waits the whole time.
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

}  // namespace platform
