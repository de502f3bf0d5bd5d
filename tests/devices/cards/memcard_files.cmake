# Memory-card files in scratch folders.
psx_add_gtest(test_memcard_files SOURCES cards/memcard_files_test.cpp LIBS psx_runtime)
