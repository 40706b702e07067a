#pragma once
// Chance as the workers see it. Production: one process-wide generator behind a mutex, seeded by
// the system. Tests: seeded or scripted generators (tests/fakes).
#include <cstddef>

namespace engine {

class Random {
public:
    virtual ~Random() = default;
    // A uniform real in [0, 1). Every other draw is built on it.
    virtual double random() = 0;

    // A uniform real between a and b.
    double uniform(double a, double b) { return a + (b - a) * random(); }
    // A uniform whole number from a to b, both included.
    int randint(int a, int b);
    // A uniform index below n (n > 0).
    std::size_t index(std::size_t n);
};

// The process-wide generator (never freed).
Random& process_random();

}  // namespace engine
