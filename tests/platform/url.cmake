# URLs handed to the desktop through a stand-in xdg-open on PATH (POSIX),
# and the launcher's folder opening over them.
if(NOT WIN32)
  psx_add_gtest(test_platform_url SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/test_platform_url.cpp LIBS psx_runtime)
endif()
