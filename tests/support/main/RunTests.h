#pragma once

#include <gtest/gtest.h>

#include <cstdio>

// Runs the selected tests. CTest runs each test by name; a name that matches
// nothing (for example one that changed between listing and running) must not
// pass silently.
inline int runTests(int &argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    if (result == 0 && ::testing::UnitTest::GetInstance()->test_to_run_count() == 0
        && !::testing::GTEST_FLAG(list_tests)) {
        std::fprintf(stderr, "no test matched the filter\n");
        return 1;
    }
    return result;
}
