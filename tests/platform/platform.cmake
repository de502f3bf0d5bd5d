add_executable(argv_dump ${CMAKE_CURRENT_SOURCE_DIR}/argv_dump_main.cpp)
set_target_properties(argv_dump PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
# a module for the loader's tests
add_library(psx_test_module MODULE ${CMAKE_CURRENT_SOURCE_DIR}/test_module_lib.cpp)
set_target_properties(psx_test_module PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
if(WIN32)
  set(psx_platform_os_tests test_platform_win32.cpp)
else()
  set(psx_platform_os_tests test_platform.cpp test_platform_locale.cpp)
endif()
psx_add_gtest(test_platform SOURCES ${psx_platform_os_tests} test_process.cpp test_platform_common.cpp
              test_platform_dirs.cpp test_platform_images.cpp
              LIBS psx_runtime)
add_dependencies(test_platform argv_dump psx_test_module)
target_compile_definitions(test_platform PRIVATE ARGV_DUMP="${PSX_TEST_PATH_PREFIX}$<TARGET_FILE:argv_dump>"
                           TEST_MODULE="${PSX_TEST_PATH_PREFIX}$<TARGET_FILE:psx_test_module>")
