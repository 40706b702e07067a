/*
 * Implements the two test generators: SeededRandom turns a 64-bit Mersenne Twister into doubles,
 * and ScriptedRandom pops queued values front first, then repeats its fallback or throws. Each
 * member locks the object's mutex, so threads may share one generator.
 */
#include "fakes/fake_random.h"

#include <stdexcept>
#include <string>

namespace fakes {

double SeededRandom::random() {
    std::lock_guard<std::mutex> hold(mutex_);
    // Keeps the top 53 bits and scales by 2^-53, giving a double in [0, 1); e.g. a draw of 2^63
    // becomes 2^52 and then 0.5.
    return static_cast<double>(generator_() >> 11) * 0x1p-53;
}

ScriptedRandom::ScriptedRandom(std::vector<double> values, std::optional<double> fallback)
    : values_(values.begin(), values.end()), fallback_(fallback) {}

double ScriptedRandom::random() {
    std::lock_guard<std::mutex> hold(mutex_);
    // Counted before any value is taken, so the error names the draw that found the queue empty.
    ++draws_;
    if (!values_.empty()) {
        const double v = values_.front();
        values_.pop_front();
        return v;
    }
    if (fallback_) return *fallback_;
    throw std::logic_error("scripted draws used up at draw " + std::to_string(draws_));
}

void ScriptedRandom::push(double value) {
    std::lock_guard<std::mutex> hold(mutex_);
    values_.push_back(value);
}

void ScriptedRandom::push(const std::vector<double>& values) {
    std::lock_guard<std::mutex> hold(mutex_);
    values_.insert(values_.end(), values.begin(), values.end());
}

void ScriptedRandom::set_fallback(std::optional<double> fallback) {
    std::lock_guard<std::mutex> hold(mutex_);
    fallback_ = fallback;
}

std::size_t ScriptedRandom::remaining() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return values_.size();
}

std::size_t ScriptedRandom::draws() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return draws_;
}

}  // namespace fakes
