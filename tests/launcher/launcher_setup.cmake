# The launcher's file picking and first-run set-up: the dispatch over a
# stand-in desktop dialog, the built-in browser on scratch folders, the
# wizard's and game panel's decisions, and their windows on a headless
# Dear ImGui context.
if(NOT WIN32)
  psx_add_gtest(test_launcher_setup SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/launcher_pick_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/launcher_setup_wizard_test.cpp
    LIBS psx_runtime)
endif()
# The first run under a virtual X display.
psx_add_gl_test(test_launcher_first_run TEST launcher_first_run_xvfb SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/launcher_first_run_test.cpp LIBS psx_runtime PkgConfig::PSX_LAUNCHER_STB)
