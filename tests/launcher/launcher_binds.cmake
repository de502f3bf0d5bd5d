# The launcher's binding capture, input sources, pad store over input.ini,
# pad profiles, [KeyMap] editing, and what the game's readers make of the
# files the launcher writes.
psx_add_gtest(test_launcher_binds SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/launcher_capture_test.cpp
              ${CMAKE_CURRENT_SOURCE_DIR}/launcher_ini_kv_test.cpp
              ${CMAKE_CURRENT_SOURCE_DIR}/launcher_pad_store_test.cpp
              ${CMAKE_CURRENT_SOURCE_DIR}/launcher_psx_pads_test.cpp
              ${CMAKE_CURRENT_SOURCE_DIR}/launcher_binds_test.cpp LIBS psx_runtime)
# The glue under the other consoles' profiles and their media features.
psx_add_gtest(test_launcher_binds_other SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/launcher_binds_other_test.cpp
              ${CMAKE_CURRENT_SOURCE_DIR}/launcher_model_features_test.cpp LIBS psx_runtime)
