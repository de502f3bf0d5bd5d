# Media, disc roster, BIOS and memory cards of the launcher's model.
psx_add_gtest(test_launcher_media SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/launcher_media_test.cpp
              ${CMAKE_CURRENT_SOURCE_DIR}/launcher_bios_test.cpp
              ${CMAKE_CURRENT_SOURCE_DIR}/launcher_memcards_test.cpp
              ${CMAKE_CURRENT_SOURCE_DIR}/launcher_cart_check_test.cpp LIBS psx_launcher)
