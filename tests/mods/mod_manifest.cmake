psx_add_gtest(test_mods_manifest SOURCES mod_manifest_test.cpp mod_manifest_cases.cpp LIBS psx_runtime)
if(NOT WIN32)
  # links out of a package, and the tool against the reader
  psx_add_gtest(test_mods_manifest_links SOURCES mod_manifest_links_test.cpp mod_manifest_cases.cpp LIBS psx_runtime)
  target_compile_definitions(test_mods_manifest_links PRIVATE PSX_MODTOOL="$<TARGET_FILE:modtool>")
  add_dependencies(test_mods_manifest_links modtool)
endif()
