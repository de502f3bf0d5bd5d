# The launcher's fuzz corpora match the seeds the tests' encoders make.
psx_add_gtest(test_launcher_fuzz_seeds SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_seeds_test.cpp LIBS psx_launcher)
target_compile_definitions(test_launcher_fuzz_seeds PRIVATE LN_CORPUS_DIR="${CMAKE_SOURCE_DIR}/fuzz/corpus")
