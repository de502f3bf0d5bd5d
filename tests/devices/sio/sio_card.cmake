# Memory-card protocol byte scripts over card files in a scratch folder.
psx_add_gtest(test_sio_card SOURCES sio/sio_card_test.cpp LIBS psx_runtime)
