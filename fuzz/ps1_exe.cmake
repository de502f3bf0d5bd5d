psx_add_fuzz_target(ps1_exe SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ps1_exe_fuzz.cpp LIBS psx_runtime psx_cg_lib)
