// The core's operating-system layer on POSIX systems (Linux, macOS).
#include "platform/system.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <system_error>
#include <unistd.h>

namespace platform {

std::string system_name() {
    struct utsname u {};
    if (uname(&u) != 0) return "Linux";
    return u.sysname;
}

std::string system_release() {
    struct utsname u {};
    if (uname(&u) != 0) return "";
    return u.release;
}

std::filesystem::path home_folder() {
    const char* home = std::getenv("HOME");
    if (home && *home) return home;
    if (struct passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    throw std::runtime_error("the home folder cannot be found");
}

std::optional<std::filesystem::path> local_app_data_folder() { return std::nullopt; }

std::optional<std::uint32_t> read_current_user_dword(const std::string&, const std::string&) {
    return std::nullopt;
}

const char* line_ending() { return "\n"; }

void bind_missing_standard_streams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            int null_fd = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
            if (null_fd >= 0 && null_fd != fd) {
                ::dup2(null_fd, fd);
                ::close(null_fd);
            }
        }
    }
}

void precise_sleep(double seconds) {
    if (!(seconds > 0)) return;
    struct timespec req;
    req.tv_sec = static_cast<time_t>(seconds);
    req.tv_nsec = static_cast<long>((seconds - static_cast<double>(req.tv_sec)) * 1e9);
    if (req.tv_nsec >= 1000000000L) req.tv_nsec = 999999999L;
    struct timespec rem;
    while (::nanosleep(&req, &rem) != 0 && errno == EINTR) req = rem;
}

}  // namespace platform
