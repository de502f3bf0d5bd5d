psx_add_fuzz_target(launcher_ini_kv SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/launcher_ini_kv_fuzz.cpp LIBS psx_runtime)
