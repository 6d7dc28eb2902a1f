/*
 * Pins down random_real, which moves the caller's seed on to its next state and returns a real
 * number computed from that new state. The expected results fit lo + (hi - lo + 1) * state /
 * 25920, so they run from lo up to, but not including, hi + 1, and callers cut them to whole
 * numbers. Known sequences are checked first, then the cycle of states as a whole, then the spread
 * of the results and seeds outside the normal range.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <vector>

#include "game/random.hpp"

namespace {

// States run from 0 to 25919, and one cycle passes through all of them.
constexpr int32_t PERIOD = 25920;

// The seed whose next state is target, found by walking every state once.
int32_t seed_before(int32_t target) {
    // The range 1 to 3 is arbitrary, since the next state does not depend on it: seed 0 goes to
    // 2933 with -9 to 9 as well. Callers must check for -1, which means no seed leads to the
    // target.
    for (int32_t seed = 0; seed < PERIOD; ++seed) {
        int32_t s = seed;
        random_real(1, 3, s);
        if (s == target) {
            return seed;
        }
    }
    return -1;
}

struct Step {
    int32_t seed_after;
    float result;
    int32_t truncated;
};

// The seed is taken by value and advanced by each call, so every step starts from the state the
// step before left.
void expect_sequence(int32_t seed, int32_t lo, int32_t hi, const std::vector<Step>& steps) {
    for (size_t k = 0; k < steps.size(); ++k) {
        SCOPED_TRACE(k);
        const float result = random_real(lo, hi, seed);
        EXPECT_EQ(seed, steps[k].seed_after);
        // A result of 0.0f in the table means that no real number is given for the step; its state
        // and truncated value are still checked.
        if (steps[k].result != 0.0f) {
            EXPECT_NEAR(result, steps[k].result, 0.0001f);
        }
        // The cast cuts toward zero, so -6.85 becomes -6 and not -7.
        EXPECT_EQ(static_cast<int32_t>(result), steps[k].truncated);
    }
}

TEST(RandomReal, ReferenceSequenceFromSeedZero) {
    expect_sequence(0, -9, 9,
                    {{2933, -6.8500f, -6},
                     {4126, -5.9755f, -5},
                     {21579, 6.8179f, 6},
                     {4172, -5.9418f, -5},
                     {13105, 0.6063f, 0},
                     {14538, 1.6567f, 1}});
}

TEST(RandomReal, ReferenceSequenceFromSeedOne) {
    expect_sequence(1, -9, 9, {{10074, 0.0f, -1}, {13367, 0.0f, 0}, {19240, 0.0f, 5}});
}

TEST(RandomReal, ReferenceRemarkIndexFromSeedZero) { expect_sequence(0, 1, 3, {{2933, 1.3395f, 1}}); }

TEST(RandomReal, StateZeroIsReachedOnlyFromSeed11887) {
    std::vector<int32_t> sources;
    for (int32_t seed = 0; seed < PERIOD; ++seed) {
        int32_t s = seed;
        random_real(-9, 9, s);
        if (s == 0) {
            sources.push_back(seed);
        }
    }
    EXPECT_EQ(sources, std::vector<int32_t>{11887});

    // State 0 is no dead end: the sequence goes on from it to 2933.
    int32_t s = 0;
    random_real(-9, 9, s);
    EXPECT_EQ(s, 2933);
}

TEST(RandomReal, FullPeriodVisitsEveryStateOnce) {
    std::vector<bool> seen(PERIOD, false);
    int32_t s = 0;
    for (int32_t k = 0; k < PERIOD; ++k) {
        random_real(-9, 9, s);
        ASSERT_GE(s, 0);
        ASSERT_LT(s, PERIOD);
        ASSERT_FALSE(seen[static_cast<size_t>(s)]) << "state " << s << " repeated after " << k << " steps";
        seen[static_cast<size_t>(s)] = true;
    }
    // The start is marked only when the walk comes back to it, so 0 has to be the last of the
    // 25920 states.
    EXPECT_EQ(s, 0);
}

// Truncated values over one whole period: 0 takes the interval (-1, 1), -9 only state 0.
TEST(RandomReal, TruncatedValueCountsOverOnePeriod) {
    struct Range {
        int32_t lo;
        int32_t hi;
        std::map<int32_t, int32_t> counts;
    };
    const std::vector<Range> ranges = {
        {-9,
         9,
         {{-9, 1},
          {-8, 1364},
          {-7, 1364},
          {-6, 1364},
          {-5, 1364},
          {-4, 1365},
          {-3, 1364},
          {-2, 1364},
          {-1, 1364},
          {0, 2729},
          {1, 1364},
          {2, 1364},
          {3, 1364},
          {4, 1364},
          {5, 1365},
          {6, 1364},
          {7, 1364},
          {8, 1364},
          {9, 1364}}},
        {1, 3, {{1, 8640}, {2, 8640}, {3, 8640}}},
    };
    for (const Range& range : ranges) {
        SCOPED_TRACE(range.lo);
        std::map<int32_t, int32_t> counts;
        // Any start would do: a full cycle meets each state once, which makes the counts exact and
        // not a matter of chance.
        int32_t s = 0;
        for (int32_t k = 0; k < PERIOD; ++k) {
            const float result = random_real(range.lo, range.hi, s);
            EXPECT_GE(result, static_cast<float>(range.lo));
            // The top state gives -9 + 19 * 25919 / 25920, about 9.9993; if rounding to float
            // reached 10, the cast would yield a number outside the range.
            EXPECT_LT(result, static_cast<float>(range.hi + 1));
            ++counts[static_cast<int32_t>(result)];
        }
        EXPECT_EQ(counts, range.counts);
    }
}

// The remark index changes exactly at states 8640 and 17280; -9 comes from state 0 alone.
TEST(RandomReal, ResultFollowsTheNewState) {
    struct Case {
        int32_t lo;
        int32_t hi;
        int32_t state;
        int32_t truncated;
    };
    const Case cases[] = {
        {1, 3, 0, 1},     {1, 3, 8639, 1}, {1, 3, 8640, 2}, {1, 3, 17279, 2},  {1, 3, 17280, 3},
        {1, 3, 25919, 3}, {-9, 9, 0, -9},  {-9, 9, 1, -8},  {-9, 9, 25919, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        // The result depends on the state after the step, so the test needs the seed that leads
        // there: 11887 for state 0. State 8640 then gives 1 + 3 * 8640 / 25920 = 2.
        int32_t seed = seed_before(c.state);
        ASSERT_GE(seed, 0);
        EXPECT_EQ(static_cast<int32_t>(random_real(c.lo, c.hi, seed)), c.truncated);
        EXPECT_EQ(seed, c.state);
    }
}

// Outside 0..25919 no sequence is promised, but the state must land in range without overflow.
TEST(RandomReal, StrayStatesFoldIntoTheStateRange) {
    // Negative seeds are here because % in C++ keeps the sign of its left operand, and the two
    // limits because 32-bit arithmetic on them overflows easily.
    const int32_t seeds[] = {
        -1, -25920, 25920, 400000, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()};
    for (int32_t seed : seeds) {
        SCOPED_TRACE(seed);
        const float result = random_real(1, 3, seed);
        EXPECT_GE(seed, 0);
        EXPECT_LT(seed, PERIOD);
        EXPECT_GE(result, 1.0f);
        EXPECT_LT(result, 4.0f);
    }
}

}  // namespace
