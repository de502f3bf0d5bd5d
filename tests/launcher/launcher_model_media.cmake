# The cartridge profiles' media operations on the launcher model.
psx_add_gtest(test_launcher_model_media SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/launcher_model_media_test.cpp
              LIBS psx_launcher)
