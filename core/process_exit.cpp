#include "core/process_exit.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "core/logger.h"
#include "platform/end_requests.h"

namespace {

std::function<void()>*& quiesce_hook() {
    static std::function<void()>* hook = nullptr;
    return hook;
}

}  // namespace

void set_exit_quiesce(std::function<void()> quiesce) {
    // Kept for good: the process ends without running any destructor.
    quiesce_hook() = new std::function<void()>(std::move(quiesce));
}

void quiesce_for_process_end() {
    // The quiesce keeps the keyboard's lock for good: a second one on the same thread would take
    // a lock that thread already holds.
    static std::once_flag once;
    std::call_once(once, [] {
        if (auto* hook = quiesce_hook(); hook && *hook) {
            try {
                (*hook)();
            } catch (...) {
            }
        }
    });
}

void prepare_process_end() {
    quiesce_for_process_end();
    try {
        flush_logging();
    } catch (...) {
        std::fflush(stdout);
        std::fflush(stderr);
    }
}

void terminate_process(int code) {
    prepare_process_end();
    platform::end_process_now(code);
}
