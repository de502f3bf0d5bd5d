# The desktop dialogs through a stand-in zenity on PATH (POSIX), and the
# launcher's pickers over them.
if(NOT WIN32)
  psx_add_gtest(test_platform_dialogs SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/test_platform_dialogs.cpp LIBS psx_runtime)
endif()
