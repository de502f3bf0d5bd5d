psx_add_fuzz_target(mod_manifest SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/mod_manifest_fuzz.cpp LIBS psx_mods)
