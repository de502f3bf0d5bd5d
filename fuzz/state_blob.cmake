# The state blob loader on the whole runtime.
psx_add_fuzz_target(state_blob SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/state_blob_fuzz.cpp LIBS psx_runtime)
