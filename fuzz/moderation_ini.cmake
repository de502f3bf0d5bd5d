psx_add_fuzz_target(moderation_ini SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/moderation_ini_fuzz.cpp LIBS psx_launcher)
