/*
 * Checks that the await helper returns a coroutine's value and passes on an exception thrown
 * inside it.
 */
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

namespace {

QCoro::Task<int> answer(bool fail)
{
    if (fail) {
        throw std::runtime_error("no answer");
    }
    co_return 42;
}

TEST(AwaitHelper, HandsBackTheResultOrRethrows)
{
    EXPECT_EQ(testing_support::await(answer(false)), 42);
    EXPECT_THROW(testing_support::await(answer(true)), std::runtime_error);
}

} // namespace
