# Compiler tier resolution and the code provider.
psx_add_gtest(test_code_provider SOURCES code_provider_test.cpp LIBS psx_runtime)
