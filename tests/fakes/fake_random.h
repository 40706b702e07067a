#pragma once
// Generators for tests. SeededRandom repeats the same draws for the same seed (statistics over
// many draws). ScriptedRandom hands out given values in order to force one branch; once they are
// used up it throws, or keeps returning the fallback when one is given.
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <random>
#include <vector>

#include "engine/random.h"

namespace fakes {

class SeededRandom : public engine::Random {
public:
    explicit SeededRandom(std::uint64_t seed = 12345) : generator_(seed) {}
    double random() override;

private:
    std::mutex mutex_;
    std::mt19937_64 generator_;
};

class ScriptedRandom : public engine::Random {
public:
    explicit ScriptedRandom(std::vector<double> values = {}, std::optional<double> fallback = std::nullopt);
    double random() override;

    void push(double value);
    void push(const std::vector<double>& values);
    void set_fallback(std::optional<double> fallback);
    // Values not yet handed out, and draws taken so far.
    std::size_t remaining() const;
    std::size_t draws() const;

private:
    mutable std::mutex mutex_;
    std::deque<double> values_;
    std::optional<double> fallback_;
    std::size_t draws_ = 0;
};

}  // namespace fakes
