# The launcher's model: initialisation from the host's records, the
# settings operations, and the host's real fillers feeding it.
psx_add_gtest(test_launcher_model SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/launcher_model_test.cpp
              ${CMAKE_CURRENT_SOURCE_DIR}/launcher_settings_model_test.cpp
              ${CMAKE_CURRENT_SOURCE_DIR}/launcher_c_records.c LIBS psx_runtime)
