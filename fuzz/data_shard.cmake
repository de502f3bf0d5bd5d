psx_add_fuzz_target(data_shard SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/data_shard_fuzz.cpp LIBS psx_runtime)
