# The settings cards (display, shader presets, audio, system) and the
# saves page, on a headless Dear ImGui context; pickers through a
# stand-in zenity on PATH.
if(NOT WIN32)
  psx_add_gtest(test_launcher_cards SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/launcher_shader_presets_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/launcher_saves_page_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/launcher_settings_panels_test.cpp
    LIBS psx_runtime)
endif()
