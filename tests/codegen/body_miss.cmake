# The run's taken-miss entries of translated bodies, called on a machine
# state set up by hand.
psx_add_gtest(test_codegen_body_miss SOURCES body_miss_test.cpp LIBS psx_codegen)
