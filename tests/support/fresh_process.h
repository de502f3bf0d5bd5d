// Runs statements in a freshly started copy of the test program, so static
// state and settings read once from the environment start over; the check
// fails when any expectation inside fails.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#define EXPECT_IN_FRESH_PROCESS(...)                                 \
    do {                                                             \
        GTEST_FLAG_SET(death_test_style, "threadsafe");              \
        auto fresh_body_ = [&] { __VA_ARGS__; };                     \
        EXPECT_EXIT(                                                 \
            {                                                        \
                fresh_body_();                                       \
                exit(::testing::Test::HasFailure() ? 1 : 0);         \
            },                                                       \
            ::testing::ExitedWithCode(0), "");                       \
    } while (0)
