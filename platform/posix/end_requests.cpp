// Signals that ask the process to end, handed from the signal handler to a thread of their own
// through a pipe: the handler only writes the signal's number, which is safe at any moment; the
// thread does the orderly end and then ends the process by the same signal, or a second thread
// does once the bound has passed.
#include "platform/end_requests.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace platform {
namespace {

constexpr int END_SIGNALS[] = {SIGTERM, SIGINT, SIGHUP};

// The pipe's writing end, set before any handler is installed.
int g_write_fd = -1;

void hand_over(int signal) {
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    // Non-blocking: when the pipe is full a request is already waiting to be read.
    [[maybe_unused]] const ssize_t written = ::write(g_write_fd, &number, 1);
    errno = saved;
}

const char* name_of(int signal) {
    switch (signal) {
        case SIGTERM: return "SIGTERM";
        case SIGINT: return "SIGINT";
        case SIGHUP: return "SIGHUP";
    }
    return "signal";
}

// Ends the process by `signal` as if it had never been caught.
[[noreturn]] void end_by(int signal) {
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    ::sigaction(signal, &default_action, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
    // The default action of these signals ends the process before raise returns.
    std::_Exit(128 + signal);
}

void watch(int read_fd, std::function<void(const char*)>* orderly_end, std::chrono::milliseconds bound) {
    unsigned char number = 0;
    for (;;) {
        const ssize_t n = ::read(read_fd, &number, 1);
        if (n == 1) break;
        if (n < 0 && errno == EINTR) continue;
        return;  // the pipe failed: requests keep the handler and go unanswered, as before
    }
    // The bound holds whatever the orderly end waits for. Without a thread for it the orderly end
    // still runs, unbounded.
    try {
        std::thread([number, bound] {
            std::this_thread::sleep_for(bound);
            end_by(number);
        }).detach();
    } catch (...) {
    }
    try {
        (*orderly_end)(name_of(number));
    } catch (...) {
        // The process ends all the same.
    }
    end_by(number);
}

bool set_flags(int fd, int status_flags) {
    return ::fcntl(fd, F_SETFD, FD_CLOEXEC) == 0 &&
           (status_flags == 0 || ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | status_flags) == 0);
}

}  // namespace

void on_end_request(std::function<void(const char* name)> orderly_end, std::chrono::milliseconds bound) {
    if (g_write_fd >= 0) return;
    int fds[2];
    if (::pipe(fds) != 0) return;
    // Programs the process starts inherit neither end.
    if (!set_flags(fds[0], 0) || !set_flags(fds[1], O_NONBLOCK)) {
        ::close(fds[0]);
        ::close(fds[1]);
        return;
    }
    g_write_fd = fds[1];
    // Kept for good: the thread may run while the process ends.
    auto* handler = new std::function<void(const char*)>(std::move(orderly_end));
    std::thread(watch, fds[0], handler, bound).detach();

    struct sigaction action {};
    action.sa_handler = hand_over;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : END_SIGNALS) {
        struct sigaction before {};
        if (::sigaction(signal, nullptr, &before) != 0) continue;
        if (before.sa_handler == SIG_IGN) continue;  // started with it ignored: it stays so
        ::sigaction(signal, &action, nullptr);
    }
}

void end_process_now(int code) { std::_Exit(code); }

}  // namespace platform
