/*
 * Checks when a BreakableLock stops giving out its value. An exception that unwinds through a held
 * guard breaks it, and later calls to lock give an empty result; a normal release does not. What
 * counts is whether the exception began while the lock was held.
 */
#include "core/support/breakable_lock.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace tamsu {
namespace {

TEST(BreakableLock, a_holder_that_throws_breaks_it_for_good) {
    BreakableLock<int> lock;
    {
        auto value = lock.lock();
        ASSERT_TRUE(value);
        **value = 1;
    }
    EXPECT_EQ(**lock.lock(), 1) << "a normal release keeps it usable";

    EXPECT_THROW(
        {
            auto value = lock.lock();
            **value = 2;
            throw std::runtime_error("half done");
        },
        std::runtime_error);
    EXPECT_FALSE(lock.lock());
    EXPECT_FALSE(lock.lock()) << "still broken";
}

TEST(BreakableLock, a_lock_taken_while_an_exception_unwinds_is_not_blamed_for_it) {
    BreakableLock<int> lock;
    struct TakesTheLockWhileUnwinding {
        BreakableLock<int>& lock;
        // Runs with an exception already in flight, so a guard that asked only whether one exists
        // would break the lock here.
        ~TakesTheLockWhileUnwinding() { (void)lock.lock(); }
    };
    EXPECT_THROW(
        {
            TakesTheLockWhileUnwinding const taker{lock};
            throw std::runtime_error("elsewhere");
        },
        std::runtime_error);
    EXPECT_TRUE(lock.lock());
}

} // namespace
} // namespace tamsu
