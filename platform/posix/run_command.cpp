// Child processes on POSIX systems: posix_spawnp, both pipes drained while waiting, one deadline.
#include "platform/run_command.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct Pipe {
    int fd[2] = {-1, -1};
    bool open() { return ::pipe2(fd, O_CLOEXEC) == 0; }
    void close_end(int i) {
        if (fd[i] >= 0) ::close(fd[i]);
        fd[i] = -1;
    }
    void close_all() {
        close_end(0);
        close_end(1);
    }
};

// Reads what is available without blocking; closes the pipe at end of file.
void drain(int& fd, std::string& into) {
    char buf[4096];
    while (fd >= 0) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) {
            into.append(buf, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        ::close(fd);
        fd = -1;
    }
}

int status_to_code(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return -1;
}

}  // namespace

RunResult run_command(const std::vector<std::string>& argv, std::optional<std::chrono::milliseconds> timeout,
                      bool capture) {
    RunResult result;
    if (argv.empty()) return result;
    // An argument holding a NUL byte would reach the program cut short: run nothing.
    for (const auto& a : argv)
        if (a.find('\0') != std::string::npos) return result;

    Pipe out, err;
    if (capture && (!out.open() || !err.open())) {
        out.close_all();
        err.close_all();
        return result;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (capture) {
        posix_spawn_file_actions_adddup2(&actions, out.fd[1], 1);
        posix_spawn_file_actions_adddup2(&actions, err.fd[1], 2);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }

    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    // The process ignores SIGPIPE for its own writes; a program it starts gets the default back
    // (an ignored signal would otherwise be inherited).
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t default_signals;
    sigemptyset(&default_signals);
    sigaddset(&default_signals, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &default_signals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

    pid_t pid = -1;
    int rc = posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    out.close_end(1);
    err.close_end(1);
    if (rc != 0) {
        out.close_all();
        err.close_all();
        return result;
    }
    result.started = true;

    int out_fd = out.fd[0], err_fd = err.fd[0];
    for (int fd : {out_fd, err_fd})
        if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);

    const auto deadline = timeout ? Clock::now() + *timeout : Clock::time_point::max();
    int status = 0;
    bool exited = false;
    while (true) {
        pid_t w = ::waitpid(pid, &status, WNOHANG);
        if (w == pid) {
            exited = true;
            break;
        }
        if (w < 0 && errno != EINTR) break;
        auto now = Clock::now();
        if (now >= deadline) break;
        // Wake at least every 20 ms to notice the child's end even while a grandchild keeps the
        // pipes open.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
        int wait_ms = static_cast<int>(std::min<long long>(left, 20));
        struct pollfd fds[2];
        int nfds = 0;
        if (out_fd >= 0) fds[nfds++] = {out_fd, POLLIN, 0};
        if (err_fd >= 0) fds[nfds++] = {err_fd, POLLIN, 0};
        if (nfds > 0) {
            ::poll(fds, static_cast<nfds_t>(nfds), wait_ms);
            drain(out_fd, result.out);
            drain(err_fd, result.err);
        } else {
            ::usleep(static_cast<useconds_t>(wait_ms) * 1000);
        }
    }

    if (!exited) {
        ::kill(pid, SIGKILL);
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        result.timed_out = true;
    } else {
        result.exit_code = status_to_code(status);
    }
    // Whatever the child wrote before it ended; never wait for end of file.
    drain(out_fd, result.out);
    drain(err_fd, result.err);
    if (out_fd >= 0) ::close(out_fd);
    if (err_fd >= 0) ::close(err_fd);
    return result;
}
