psx_add_fuzz_target(overlay_manifest SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/overlay_manifest_fuzz.cpp LIBS psx_runtime)
