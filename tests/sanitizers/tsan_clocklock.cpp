// Linked into the test programs of the ThreadSanitizer build only. ThreadSanitizer of clang 14
// does not intercept pthread_mutex_clocklock, which libstdc++ 12's std::timed_mutex calls for a
// wait measured on the steady clock (try_lock_for, as the keyboard controller's exit wait does):
// it would not see the lock taken, report the unlock as one of a free mutex and miss the order the
// lock gives between threads. Here the call goes to pthread_mutex_timedlock, which it does see,
// with the same deadline moved onto the system clock.
#include <pthread.h>
#include <time.h>

extern "C" int pthread_mutex_clocklock(pthread_mutex_t* __restrict mutex, clockid_t clock,
                                       const struct timespec* __restrict deadline) noexcept {
    if (clock == CLOCK_REALTIME) return pthread_mutex_timedlock(mutex, deadline);
    timespec now_on_clock{}, now_real{};
    clock_gettime(clock, &now_on_clock);
    clock_gettime(CLOCK_REALTIME, &now_real);
    long long left = (deadline->tv_sec - now_on_clock.tv_sec) * 1000000000LL + (deadline->tv_nsec - now_on_clock.tv_nsec);
    if (left < 0) left = 0;
    const long long real_ns = now_real.tv_nsec + left;
    const timespec real_deadline{now_real.tv_sec + static_cast<time_t>(real_ns / 1000000000LL),
                                 static_cast<long>(real_ns % 1000000000LL)};
    return pthread_mutex_timedlock(mutex, &real_deadline);
}
