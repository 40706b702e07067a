#pragma once
// Checks every platform's pointer device passes, run by each platform's device test.
#include <gtest/gtest.h>

#include <limits>

#include "platform/input_devices.h"

namespace fakes {

// A move with a NaN or infinite coordinate is never sent: the pointer stays where the last finite
// move put it.
inline void expect_non_finite_moves_ignored(engine::PointerDevice& pointer) {
    SCOPED_TRACE("non-finite moves");
    pointer.move_to(321, 234);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    pointer.move_to(nan, 10);
    pointer.move_to(10, inf);
    pointer.move_to(-inf, nan);
    EXPECT_EQ(pointer.position(), (engine::Point{321, 234}));
}

}  // namespace fakes
