// Draws built on a uniform real, and the one process-wide generator that every worker shares.
#include "engine/random.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <random>
#include <stdexcept>
#include <string>

namespace engine {

int Random::randint(int a, int b) {
    if (b < a) throw std::invalid_argument("randint: empty range " + std::to_string(a) + ".." + std::to_string(b));
    const double span = static_cast<double>(b) - static_cast<double>(a) + 1.0;
    const auto offset = static_cast<long long>(random() * span);
    const long long value = static_cast<long long>(a) + offset;
    return static_cast<int>(value > b ? b : value);
}

std::size_t Random::index(std::size_t n) {
    if (n == 0) throw std::invalid_argument("index: no items to choose from");
    const auto i = static_cast<std::size_t>(random() * static_cast<double>(n));
    return i < n ? i : n - 1;
}

namespace {

// One 64-bit Mersenne Twister seeded from the system; each draw is one locked step, so the
// generator can be shared by every thread.
class ProcessRandom final : public Random {
public:
    ProcessRandom() {
        std::random_device device;
        std::array<std::uint32_t, 8> words{};
        for (auto& w : words) w = device();
        std::seed_seq seq(words.begin(), words.end());
        generator_.seed(seq);
    }
    double random() override {
        std::lock_guard<std::mutex> hold(mutex_);
        return static_cast<double>(generator_() >> 11) * 0x1p-53;
    }

private:
    std::mutex mutex_;
    std::mt19937_64 generator_;
};

}  // namespace

Random& process_random() {
    static Random* rng = new ProcessRandom();
    return *rng;
}

}  // namespace engine
