#pragma once
// What every fuzz target checks besides its own invariants: a broken invariant aborts with a
// message (libFuzzer keeps the input), and no input may take more than a bounded stack.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// The lowest stack address an instrumented function reached on this thread, kept by the
// coverage instrumentation (stack-depth) that libFuzzer builds with.
extern thread_local std::uintptr_t __sancov_lowest_stack;

namespace fuzz {

// Far above what any of the checked code needs, far below a thread's stack: recursion once per
// nesting level of the input reaches it at a few thousand levels.
inline constexpr std::uintptr_t STACK_BOUND = 256 * 1024;

[[noreturn]] inline void fail(const char* what) {
    std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
    std::abort();
}

inline void check(bool holds, const char* what) {
    if (!holds) fail(what);
}

// Measures the stack taken from its construction on; check() fails past the bound.
class StackDepth {
public:
    StackDepth() : entry_(reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0))) { __sancov_lowest_stack = entry_; }
    void check() const {
        const std::uintptr_t used = entry_ > __sancov_lowest_stack ? entry_ - __sancov_lowest_stack : 0;
        if (used > STACK_BOUND) {
            std::fprintf(stderr, "fuzz invariant broken: %zu bytes of stack taken (bound %zu)\n",
                         static_cast<std::size_t>(used), static_cast<std::size_t>(STACK_BOUND));
            std::abort();
        }
    }

private:
    std::uintptr_t entry_;
};

}  // namespace fuzz
