# The controller, assist, input, hotkey and settings pages: capture events
# through a recording binding store, the binding labels, the layout rules,
# the source list, and the pages drawn on a headless Dear ImGui context.
psx_add_gtest(test_launcher_pages SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/launcher_capture_events_test.cpp
              ${CMAKE_CURRENT_SOURCE_DIR}/launcher_pages_test.cpp LIBS psx_runtime)
