# Every writer of the direct calls' seldom-changing inputs arms their word.
psx_add_gtest(test_chain_armed SOURCES chain_armed_test.cpp)
target_compile_definitions(test_chain_armed PRIVATE PSX_SOURCE_ROOT="${PSX_TEST_PATH_PREFIX}${CMAKE_SOURCE_DIR}")
