psx_add_fuzz_target(regional_catalog SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/regional_catalog_fuzz.cpp LIBS psx_runtime)
