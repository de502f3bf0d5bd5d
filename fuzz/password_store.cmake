psx_add_fuzz_target(password_store SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/password_store_fuzz.cpp LIBS psx_launcher)
