# Helpers shared by the runtime areas, the tests and the benchmarks.

# psx_area_library(<area> [DEPS lib...] [PUBLIC_DEPS lib...])
# One static library psx_<area> from every C/C++ source in the current
# folder tree. Globbing keeps each unit's CMake untouched as units are added.
function(psx_area_library area)
  cmake_parse_arguments(A "" "" "DEPS;PUBLIC_DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  # program entry points (*_main.cpp) belong to executables, not the library
  list(FILTER srcs EXCLUDE REGEX "_main\\.cpp$")
  if(NOT srcs)
    # an area with headers only so far
    add_library(psx_${area} INTERFACE)
    target_include_directories(psx_${area} INTERFACE
      ${CMAKE_SOURCE_DIR}/runtime ${CMAKE_SOURCE_DIR}/runtime/include)
    target_link_libraries(psx_${area} INTERFACE ${A_PUBLIC_DEPS} ${A_DEPS})
    return()
  endif()
  add_library(psx_${area} STATIC ${srcs})
  target_include_directories(psx_${area} PUBLIC
    ${CMAKE_SOURCE_DIR}/runtime ${CMAKE_SOURCE_DIR}/runtime/include)
  target_link_libraries(psx_${area} PUBLIC ${A_PUBLIC_DEPS} PRIVATE ${A_DEPS})
endfunction()

# psx_add_gtest(<name> SOURCES src... [LIBS lib...] [LOCK resource...])
# A GoogleTest program whose cases CTest lists one by one. Cases of programs
# that name one LOCK never run at the same time (a file they share).
function(psx_add_gtest name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LOCK" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main
                        Threads::Threads)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY
                        ${CMAKE_BINARY_DIR}/tests)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  # GoogleTest's EXPECT macros expand to an if/else of their own
  target_compile_options(${name} PRIVATE -Wno-dangling-else)
  set(props)
  if(T_LOCK)
    set(props PROPERTIES RESOURCE_LOCK "${T_LOCK}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
                       WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests ${props})
endfunction()

# psx_add_bench(<name> SOURCES src... [LIBS lib...])
# A benchmark program in build/bench; built with everything, run by hand.
function(psx_add_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} Threads::Threads)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()
