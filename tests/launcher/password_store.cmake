# The password store of a game that saves by password.
psx_add_gtest(test_password_store SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/password_store_test.cpp LIBS psx_launcher)
