# The end of a translated body's run started in another load-delay class
# than it was worked out from, on a machine state set up by hand.
psx_add_gtest(test_codegen_body_end SOURCES body_end_test.cpp LIBS psx_codegen)
