// weighted_random's weights by level, the whole-number draws, and the shared generator.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <thread>
#include <vector>

#include "engine/automation_engine.h"
#include "fakes/fake_random.h"

namespace {

// Each case pairs an intensity level with the share of draws expected in the low, middle and high
// range, in that order.
struct WeightCase {
    int level;
    std::array<double, 3> weights;
};

class WeightedRandomTest : public ::testing::TestWithParam<WeightCase> {};

// Disjoint ranges make the chosen range visible in the value.
TEST_P(WeightedRandomTest, PicksRangesWithTheLevelsWeights) {
    const WeightCase& c = GetParam();
    // Each level gets its own seed, so every case is reproducible and no two cases share a
    // sequence; level -1 seeds 999.
    fakes::SeededRandom rng(1000 + c.level);
    const int draws = 20000;
    std::array<int, 3> hits{};
    bool fractional = false;
    for (int i = 0; i < draws; ++i) {
        // The three ranges lie ten apart, so truncating v / 10 names the range a draw came from:
        // 10.4 gives 1, the middle range.
        const double v = weighted_random(rng, {0, 1}, {10, 11}, {20, 21}, c.level);
        const int range = static_cast<int>(v / 10);
        ASSERT_GE(range, 0);
        ASSERT_LE(range, 2);
        // Both ends are inclusive, so a value of exactly 21.0 would still count as the high range.
        ASSERT_GE(v, range * 10.0);
        ASSERT_LE(v, range * 10.0 + 1.0);
        ++hits[range];
        // One non-whole value is enough to show that the value is spread across its range and not
        // just placed on one of its ends.
        if (v != std::floor(v)) fractional = true;
    }
    // With 20000 draws and a tolerance of 0.02, level 1's middle share of 0.6 accepts between
    // 11600 and 12400 hits.
    for (int r = 0; r < 3; ++r) EXPECT_NEAR(hits[r] / double(draws), c.weights[r], 0.02) << "range " << r;
    EXPECT_TRUE(fractional);
}

// Levels 3 and -1 expect level 2's weights, so levels above 2 and below 0 lean towards the high
// range just as level 2 does.
INSTANTIATE_TEST_SUITE_P(Levels, WeightedRandomTest,
                         ::testing::Values(WeightCase{0, {0.7, 0.25, 0.05}}, WeightCase{1, {0.2, 0.6, 0.2}},
                                           WeightCase{2, {0.05, 0.25, 0.7}}, WeightCase{3, {0.05, 0.25, 0.7}},
                                           WeightCase{-1, {0.05, 0.25, 0.7}}),
                         [](const ::testing::TestParamInfo<WeightCase>& info) {
                             // Test names allow only letters, digits and underscores, so level -1
                             // is named minus1.
                             return info.param.level < 0 ? std::string("minus1")
                                                         : "level" + std::to_string(info.param.level);
                         });

TEST(WeightedRandomTest, FirstDrawPicksTheRangeSecondPlacesTheValue) {
    // Level 0: [0, 0.7) low, [0.7, 0.95) middle, [0.95, 1) high.
    fakes::ScriptedRandom rng({0.69, 0.5, 0.7, 0.25, 0.95, 0.0});
    // 0.69 is below 0.7 and so picks the low range; 0.5 then places the value halfway across it:
    // 15 + 0.5 × 35 = 32.5.
    EXPECT_DOUBLE_EQ(weighted_random(rng, {15, 50}, {40, 100}, {80, 150}, 0), 32.5);
    // 0.7 picks the middle range and 0.25 places the value a quarter of the way in: 40 + 0.25 × 60
    // = 55.
    EXPECT_DOUBLE_EQ(weighted_random(rng, {15, 50}, {40, 100}, {80, 150}, 0), 55.0);
    // 0.95 picks the high range, and 0.0 gives its lower end, 80.
    EXPECT_DOUBLE_EQ(weighted_random(rng, {15, 50}, {40, 100}, {80, 150}, 0), 80.0);
    // All six values are used up, so each call takes exactly two draws, one for the range and one
    // for the value.
    EXPECT_EQ(rng.remaining(), 0u);
}

TEST(RandomTest, RandintCoversBothEndsAndNothingElse) {
    fakes::SeededRandom rng(3);
    std::array<int, 6> seen{};
    for (int i = 0; i < 6000; ++i) {
        const int v = rng.randint(-2, 3);
        ASSERT_GE(v, -2);
        ASSERT_LE(v, 3);
        // Adding 2 maps the values -2 to 3 onto the slots 0 to 5.
        ++seen[v + 2];
    }
    // 6000 draws over six values give about 1000 each; a margin of 150 on either side allows for
    // chance.
    for (int count : seen) EXPECT_NEAR(count, 1000, 150);
    EXPECT_EQ(rng.randint(7, 7), 7);
    EXPECT_THROW(rng.randint(3, 2), std::invalid_argument);
    fakes::ScriptedRandom top({0.9999999999999999});
    // Even the largest double below 1 lands on the upper bound 1344 and not beyond it, so both
    // ends are reachable.
    EXPECT_EQ(top.randint(537, 1344), 1344);
}

TEST(RandomTest, IndexStaysBelowItsBound) {
    fakes::ScriptedRandom rng({0.0, 0.9999999999999999, 0.5});
    EXPECT_EQ(rng.index(5), 0u);
    EXPECT_EQ(rng.index(5), 4u);
    // index(n) scales a draw in [0, 1) onto 0 to n-1, so 0.5 with a bound of 4 gives 2.
    EXPECT_EQ(rng.index(4), 2u);
    EXPECT_THROW(rng.index(0), std::invalid_argument);
}

// The one shared generator serves several threads with uniform reals in [0, 1).
TEST(RandomTest, ProcessGeneratorIsUniformFromSeveralThreads) {
    engine::Random& shared = engine::process_random();
    constexpr int kThreads = 4, kDraws = 20000;
    std::vector<double> sums(kThreads, 0.0);
    std::vector<int> outside(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Each thread writes only to its own slot of sums and outside, and the slots are read only
        // after every thread has been joined.
        threads.emplace_back([&, t] {
            for (int i = 0; i < kDraws; ++i) {
                const double v = shared.random();
                // The negated test also counts NaN as outside the range.
                if (!(v >= 0.0 && v < 1.0)) ++outside[t];
                sums[t] += v;
            }
        });
    }
    for (auto& th : threads) th.join();
    double total = 0;
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(outside[t], 0);
        total += sums[t];
    }
    // The mean of uniform draws from [0, 1) is 0.5; 80000 draws keep the mean within 0.01 of it.
    EXPECT_NEAR(total / (kThreads * kDraws), 0.5, 0.01);
    EXPECT_EQ(&shared, &engine::process_random());
}

}  // namespace
